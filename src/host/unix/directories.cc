// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "host/failure_codes.h"
#include "host/host.h"
#include "host/host_names.h"
#include "host/mapped_region.h"
#include "host/slash_paths.h"
#include "host/unix/unix_host.h"

// The directories, as the lookup of names asks for them (host.h).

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

namespace {

HostDirectoryIdentity IdentityFrom(const struct stat& info) {
  return {info.st_dev,          info.st_ino,         info.st_mtim.tv_sec,
          info.st_mtim.tv_nsec, info.st_ctim.tv_sec, info.st_ctim.tv_nsec};
}

// Where directories are read to, taken from the system at the first read:
// opendir would allocate a stream on the heap.
constexpr size_t kRecordBytes = 32 * 1024;
MappedRegion records;

// The failure of a listing that found no room.
uint16_t NoRoomForListing(NameFailure& why) {
  why = NameFailure::kOther;
  return kGeneralFailure;
}

bool AddEntry(const char* name, void* reader) {
  return static_cast<const DirectoryReader*>(reader)->add(name);
}

// Reads every entry of the open directory `handle` into `reader`.
uint16_t ReadRecords(int handle, const DirectoryReader& reader, NameFailure& why) {
  if (!GrowRegion(records, kRecordBytes)) return NoRoomForListing(why);
  DirectoryReader adding = reader;
  int result = VisitDirectoryEntries(handle, records.base, kRecordBytes, AddEntry, &adding,
                                     RetryAfterInterrupt);
  if (result == kVisitStopped) {
    // So many entries of one name that even they do not fit: the winner
    // cannot be told.
    return NoRoomForListing(why);
  }
  if (result != 0) {
    why = NameFailureFromPosixError(result);
    return FailureFromPosixError(result, Transfer::kRead);
  }
  return 0;
}

}  // namespace

bool HostIdentifyDirectory(const char* path, HostDirectoryIdentity& identity) {
  struct stat info;
  if (stat(path, &info) != 0) return false;
  identity = IdentityFrom(info);
  return true;
}

uint16_t HostListDirectory(const char* path, const DirectoryReader& reader, NameFailure& why) {
  int handle = RobustOpen(AT_FDCWD, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) {
    why = NameFailureFromPosixError(errno);
    return FailureFromPosixError(errno, Transfer::kRead);
  }
  // The identity before the entries: a change while they are read gives the
  // directory other times, and the next lookup reads it again.
  struct stat info;
  bool known = fstat(handle, &info) == 0;
  HostDirectoryIdentity identity = known ? IdentityFrom(info) : HostDirectoryIdentity{};
  uint16_t failure = reader.begin(known ? &identity : nullptr) ? ReadRecords(handle, reader, why)
                                                               : NoRoomForListing(why);
  close(handle);  // only read: a failed close loses nothing
  return failure;
}

bool IsHostSeparator(char c) { return c == '/'; }

bool NameComparisonKey(const char* path, HostName& key) { return PathAsComparisonKey(path, key); }

void ResetHostNames() { ReleaseRegion(records); }
