#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "host/dir_listings.h"
#include "host/listing_store.h"
#include "host/mapped_region.h"
#include "host/posix.h"

namespace {

ListingActivity activity;

DirIdentity IdentityFrom(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_mtim, info.st_ctim};
}

// The directories last found too large to keep whole: read again, they give
// only the entries a lookup wants at once, instead of filling the storage
// again and dropping the listings kept there.
constexpr int kTooLargeRemembered = 8;
DirIdentity too_large[kTooLargeRemembered];
int too_large_next = 0;

bool KnownTooLarge(const DirIdentity& identity) {
  for (const DirIdentity& known : too_large) {
    if (SameDirectory(known, identity)) return true;
  }
  return false;
}

void RememberTooLarge(const DirIdentity& identity) {
  too_large[too_large_next] = identity;
  too_large_next = (too_large_next + 1) % kTooLargeRemembered;
}

// Adds the entries of one buffer of getdents64 records to the listing.
bool AddRecords(const char* records, size_t size) {
  char key[kMaxTextLength];
  for (size_t at = 0; at < size;) {
    const auto* record = reinterpret_cast<const dirent64*>(records + at);
    at += record->d_reclen;
    std::string_view name = record->d_name;
    int key_length = name.size() <= kMaxTextLength ? FoldName(name, key) : -1;
    if (key_length < 0) continue;  // matches only when spelled exactly
    if (!AddToListing(name, std::string_view(key, static_cast<size_t>(key_length)))) return false;
  }
  return true;
}

// Where directories are read to, taken from the system at the first read:
// opendir would allocate a stream on the heap.
constexpr size_t kRecordBytes = 32 * 1024;
MappedRegion records;

// Reads every entry of the open directory `handle` into the listing.
uint16_t ReadEntries(int handle) {
  if (!GrowRegion(records, kRecordBytes)) return FailureFromHostError(ENOMEM, Transfer::kRead);
  for (;;) {
    ssize_t got = getdents64(handle, records.base, kRecordBytes);
    if (got == 0) return 0;
    if (got < 0) {
      if (RetryAfterInterrupt(errno)) continue;
      return FailureFromHostError(errno, Transfer::kRead);
    }
    if (!AddRecords(records.base, static_cast<size_t>(got))) {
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
  // The identity before the entries: a change while they are read gives the
  // directory other times, and the next lookup reads it again.
  struct stat info;
  bool known = fstat(handle, &info) == 0;
  DirIdentity identity = known ? IdentityFrom(info) : DirIdentity{};
  ListingExtent extent = known && !KnownTooLarge(identity) ? ListingExtent::kWhole
                                                            : ListingExtent::kWantedOnly;
  uint16_t failure = BeginListing(directory, extent, wanted)
                         ? ReadEntries(handle)
                         : FailureFromHostError(ENOMEM, Transfer::kRead);
  close(handle);  // only read: a failed close loses nothing
  if (failure != 0) return failure;
  if (extent == ListingExtent::kWhole && !ListingIsWhole()) RememberTooLarge(identity);
  if (!FinishListing(extent == ListingExtent::kWhole ? &identity : nullptr, matches)) {
    return FailureFromHostError(ENOMEM, Transfer::kRead);
  }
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
  for (DirIdentity& known : too_large) known = DirIdentity{};
  too_large_next = 0;
  activity = ListingActivity{};
}
