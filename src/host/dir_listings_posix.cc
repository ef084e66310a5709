#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "host/dir_listings.h"
#include "host/listing_store.h"
#include "host/posix.h"

namespace {

// A directory's times are as coarse as its file system's (two seconds on
// FAT), so a change right after the listing was read could leave them as
// they were: only a directory that has not changed for longer than that is
// kept.
constexpr time_t kSettledSeconds = 3;

time_t RealClock() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}
ListingClock clock_now = RealClock;
ListingActivity activity;

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

DirIdentity IdentityFrom(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_mtim, info.st_ctim};
}

bool SameDirectory(const DirIdentity& a, const DirIdentity& b) {
  return a.device == b.device && a.inode == b.inode && SameTime(a.modified, b.modified) &&
         SameTime(a.changed, b.changed);
}

bool Settled(const struct stat& info) {
  time_t settled_before = clock_now() - kSettledSeconds;
  return info.st_mtim.tv_sec < settled_before && info.st_ctim.tv_sec < settled_before;
}

// Adds the entries of one buffer of getdents64 records to the listing.
bool AddRecords(const char* records, size_t size) {
  char key[kMaxTextLength];
  for (size_t at = 0; at < size;) {
    const auto* record = reinterpret_cast<const dirent64*>(records + at);
    at += record->d_reclen;
    std::string_view name = record->d_name;
    int key_length = FoldName(name, key);
    if (key_length < 0) continue;  // matches only when spelled exactly
    if (!AddToListing(name, std::string_view(key, static_cast<size_t>(key_length)))) return false;
  }
  return true;
}

// Reads every entry of the open directory `handle` into the listing.
uint16_t ReadEntries(int handle) {
  // Read into fixed storage: opendir would allocate a stream on the heap.
  alignas(dirent64) static char records[32 * 1024];
  for (;;) {
    ssize_t got = getdents64(handle, records, sizeof records);
    if (got == 0) return 0;
    if (got < 0) {
      if (RetryAfterInterrupt(errno)) continue;
      return FailureFromHostError(errno, Transfer::kRead);
    }
    if (!AddRecords(records, static_cast<size_t>(got))) {
      // So many entries of one name that even they do not fit: the winner
      // cannot be told.
      return FailureFromHostError(ENOMEM, Transfer::kRead);
    }
  }
}

}  // namespace

bool MatchKeptListing(const char* directory, const ShortText<>& wanted, ListingMatches& matches) {
  Listing* listing = FindKept(directory);
  if (listing == nullptr) return false;
  struct stat info;
  if (stat(directory, &info) != 0 || !SameDirectory(IdentityOf(*listing), IdentityFrom(info))) {
    DropKept(*listing);
    return false;
  }
  ++activity.kept_uses;
  MatchKept(*listing, wanted, matches);
  return true;
}

uint16_t ReadListing(const char* directory, const ShortText<>& wanted, ListingMatches& matches) {
  ++activity.reads;
  int handle;
  do {
    handle = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (handle < 0 && RetryAfterInterrupt(errno));
  if (handle < 0) return FailureFromHostError(errno, Transfer::kRead);
  struct stat info;
  bool settled = fstat(handle, &info) == 0 && Settled(info);
  uint16_t failure = BeginListing(directory, settled, wanted)
                         ? ReadEntries(handle)
                         : FailureFromHostError(ENOMEM, Transfer::kRead);
  close(handle);  // only read: a failed close loses nothing
  if (failure != 0) return failure;
  DirIdentity identity = settled ? IdentityFrom(info) : DirIdentity{};
  if (!FinishListing(settled ? &identity : nullptr, matches)) {
    return FailureFromHostError(ENOMEM, Transfer::kRead);
  }
  return 0;
}

void SetListingClock(ListingClock clock) { clock_now = clock; }

void LimitListingStorage(size_t bytes, size_t table_slots) {
  ResetDirListings();
  ResetListingStore(bytes, table_slots);
}

ListingActivity ListingActivitySoFar() { return activity; }

void ResetDirListings() {
  // The arenas and the read buffer are left as they are: nothing is read
  // from them beyond what a listing wrote since, and clearing 80 MiB would
  // make the system provide every page of it.
  ResetListingStore(SIZE_MAX, SIZE_MAX);
  clock_now = RealClock;
  activity = ListingActivity{};
}
