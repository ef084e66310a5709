#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "host/dir_listings_posix.h"
#include "host/dos_names.h"
#include "host/host_names.h"
#include "host/posix_host.h"
#include "host/slash_lookup.h"
#include "host/slash_names.h"

namespace {

constinit LookupMemory lookup_memory;
// Whether names to read are tried as spelled: until a lookup finds a name
// under another spelling, and again from the next that finds one as spelled.
constinit bool names_found_as_spelled = true;

// The host path that the DOS name `name` has when each of its components is
// taken as spelled, translated as ResolveHostName translates it: what that
// lookup gives wherever every component exists so. False when it would not
// fit.
bool SpellHostName(const ShortText<>& name, HostName& out) {
  PathBuilder path{out};
  std::string_view rest;
  NameStart start = StartHostName(name, path, rest);
  if (start != NameStart::kComponents) return start == NameStart::kDevice;
  bool is_last = false;
  while (!rest.empty()) {
    std::string_view component = NextDosComponent(rest, is_last);
    if (component.empty()) break;
    char utf8[kMaxTextLength * 3];
    if (!path.Append(std::string_view(utf8, SpellComponent(component, utf8))) ||
        (!is_last && !path.Append("/"))) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool SpellNameToTry(const ShortText<>& name, HostName& out) {
  return names_found_as_spelled && SpellHostName(name, out);
}

void NoteNameLookedUpToRead() { names_found_as_spelled = lookup_memory.last_resolved_as_spelled; }

uint16_t ResolveHostName(const ShortText<>& name, HostName& out, NameUse use) {
  HostDirectories directories;
  return LookUpSlashName(directories, lookup_memory, name, out, use);
}

// --- the directories, as the lookup asks for them ----------------------------
// Their listings kept for the run where they can be (dir_listings).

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

void ResetHostNames() {
  ResetDirListings();
  names_found_as_spelled = true;
  lookup_memory = LookupMemory{};
  LastReadOpen = HostName{};
}
