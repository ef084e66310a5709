#include "host/dir_listings_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "host/dir_listings_posix_testing.h"
#include "host/listing_store_posix.h"
#include "host/mapped_region_posix.h"
#include "host/posix_host.h"
#include "text/case_fold.h"

namespace {

ListingActivity activity;

DirIdentity IdentityFrom(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_mtim, info.st_ctim};
}

// The directories last read whole but not kept, for lack of memory, and
// when. Read again, one found too large to keep even alone gives only the
// entries a lookup wants at once, instead of filling the storage again; one
// that only found no room beside the kept listings may now take the place
// of those that went unused for longer than it did between its two reads:
// a list that asks more parents in turn than memory holds keeps as many as
// fit, rather than dropping each just before it is asked again.
struct NotKept {
  DirIdentity identity;
  uint64_t read_at = 0;  // on the listings' clock of lookups
  bool too_large = false;
};
constexpr int kNotKeptRemembered = 64;
NotKept not_kept[kNotKeptRemembered];
int not_kept_next = 0;

NotKept* FindNotKept(const DirIdentity& identity) {
  for (NotKept& known : not_kept) {
    if (known.read_at != 0 && SameDirectory(known.identity, identity)) return &known;
  }
  return nullptr;
}

void RememberNotKept(NotKept* known, const DirIdentity& identity) {
  if (known == nullptr) {
    known = &not_kept[not_kept_next];
    not_kept_next = (not_kept_next + 1) % kNotKeptRemembered;
  }
  *known = {identity, ListingLookups(), ListingTooLargeToKeep()};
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

// Where directories are read to, taken from the system at the first read:
// The failure of a listing that found no room, with errno saying so: the
// lookup takes its reason from errno, which room refused without a system
// call would leave as the last call before it set it.
uint16_t NoMemoryForListing() {
  errno = ENOMEM;
  return FailureFromPosixError(ENOMEM, Transfer::kRead);
}

// opendir would allocate a stream on the heap.
constexpr size_t kRecordBytes = 32 * 1024;
MappedRegion records;

// Reads every entry of the open directory `handle` into the listing.
uint16_t ReadEntries(int handle) {
  if (!GrowRegion(records, kRecordBytes)) return NoMemoryForListing();
  for (;;) {
    ssize_t got = getdents64(handle, records.base, kRecordBytes);
    if (got == 0) return 0;
    if (got < 0) {
      if (RetryAfterInterrupt(errno)) continue;
      return FailureFromPosixError(errno, Transfer::kRead);
    }
    if (!AddRecords(records.base, static_cast<size_t>(got))) {
      // So many entries of one name that even they do not fit: the winner
      // cannot be told.
      return NoMemoryForListing();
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
  int handle = RobustOpen(AT_FDCWD, directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return FailureFromPosixError(errno, Transfer::kRead);
  // The identity before the entries: a change while they are read gives the
  // directory other times, and the next lookup reads it again.
  struct stat info;
  bool known = fstat(handle, &info) == 0;
  DirIdentity identity = known ? IdentityFrom(info) : DirIdentity{};
  NotKept* before = known ? FindNotKept(identity) : nullptr;
  ListingExtent extent = known && (before == nullptr || !before->too_large)
                             ? ListingExtent::kWhole
                             : ListingExtent::kWantedOnly;
  uint64_t idle_to_drop = before != nullptr ? ListingLookups() + 1 - before->read_at : kNeverDrop;
  uint16_t failure = BeginListing(directory, extent, idle_to_drop, wanted) ? ReadEntries(handle)
                                                                           : NoMemoryForListing();
  close(handle);  // only read: a failed close loses nothing
  if (failure != 0) return failure;
  bool whole = extent == ListingExtent::kWhole;
  if (!FinishListing(identity, matches)) {
    return NoMemoryForListing();
  }
  if (whole && !ListingWasKept()) RememberNotKept(before, identity);
  return 0;
}

void LimitListingStorage(size_t bytes) {
  ResetDirListings();
  ResetListingStore(bytes);
}

ListingActivity ListingActivitySoFar() { return activity; }

void ResetDirListings() {
  ResetListingStore(SIZE_MAX);
  ReleaseRegion(records);
  for (NotKept& known : not_kept) known = NotKept{};
  not_kept_next = 0;
  activity = ListingActivity{};
}
