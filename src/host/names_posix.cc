#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "host/dir_listings_posix.h"
#include "host/host.h"
#include "host/host_names.h"
#include "host/posix_host.h"
#include "host/slash_paths.h"

// The directories, as the lookup of names asks for them (host.h), their
// listings kept for the run where they can be (dir_listings).

bool HostEntryExists(const char* path) {
  struct stat exact;
  return lstat(path, &exact) == 0;
}

bool HostLookUpDirectory(const char* path, LookupDirectory& directory) {
  struct stat info;
  if (stat(path, &info) != 0) return false;
  directory.others_may_plant = OthersMayPlantIn(info);
  directory.owner = info.st_uid;
  return true;
}

bool HostMayUseEntry(const LookupDirectory& directory, const char* path, const char* entry) {
  char entry_path[kHostNameSize];
  int length = std::snprintf(entry_path, sizeof entry_path, "%s/%s", path, entry);
  struct stat info;
  if (length <= 0 || static_cast<size_t>(length) >= sizeof entry_path ||
      lstat(entry_path, &info) != 0) {
    return false;
  }
  // Of the directory, the rule weighs only who owns it.
  struct stat owned_by = {};
  owned_by.st_uid = static_cast<uid_t>(directory.owner);
  return MayUseEntryIn(owned_by, info.st_uid);
}

bool HostMatchKeptListing(const char* path, const ShortText<>& wanted, ListingMatches& matches) {
  return MatchKeptListing(path, wanted, matches);
}

uint16_t HostReadListing(const char* path, const ShortText<>& wanted, ListingMatches& matches,
                         NameFailure& why) {
  uint16_t failure = ReadListing(path, wanted, matches);
  // The errno of the directory's open or read, which the listing left.
  if (failure != 0) why = NameFailureFromPosixError(errno);
  return failure;
}

bool IsHostSeparator(char c) { return c == '/'; }

bool NameComparisonKey(const char* path, HostName& key) { return PathAsComparisonKey(path, key); }

void ResetHostNames() { ResetDirListings(); }
