// Directory listings for the case-folded name lookup: a directory's entries
// with their folded keys, sorted by key, so that the entries a key names are
// found without a scan, however large the directory.
//
// A list names its directories side by side, so the same parents are searched
// once per line. The listings of directories that have not changed for a
// while are kept between lookups, each as long as its directory keeps its
// identity and its times; the rest are read anew at each lookup.
#ifndef KORVENAL_HOST_DIR_LISTINGS_H_
#define KORVENAL_HOST_DIR_LISTINGS_H_

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string_view>

#include "text/short_text.h"

// The entries of one directory whose key equals a wanted key, in byte order
// of their names: the order in which a lookup weighs its candidates. An
// entry's key is its name's code page 437 bytes, upper-cased as UpperText
// does; a name that is not code page 437 text has none and is never a
// candidate (it matches only when spelled exactly). Valid until the next
// lookup or read of any directory.
class ListingMatches {
 public:
  // The next candidate's name, NUL-terminated; nullptr after the last.
  const char* Next();

  // Called by the listings only.
  void Set(char* entries, uint32_t first);

 private:
  char* entries_ = nullptr;
  uint32_t next_ = 0;  // the next candidate's offset plus one; 0 at the end
};

// When `directory` (a host path, "." for the current directory) has a kept
// listing that still describes it, gives its entries whose key equals
// `wanted` in `matches` and returns true. Costs one stat of the directory
// when a listing was kept under that path, nothing otherwise.
bool MatchKeptListing(const char* directory, const ShortText<>& wanted, ListingMatches& matches);

// Reads `directory` and gives its entries whose key equals `wanted` in
// `matches`; keeps the whole listing when the directory has settled. Returns
// 0, or the host's failure when the directory cannot be opened or read whole
// (an unread part might hold the entry that wins).
uint16_t ReadListing(const char* directory, const ShortText<>& wanted, ListingMatches& matches);

// The clock that "settled" is measured against: seconds on the clock that
// the file system stamps directory times with. The real clock by default.
using ListingClock = time_t (*)();
void SetListingClock(ListingClock clock);

// Forgets every kept listing and lets the listings use no more than `bytes`
// of entry storage and `table_slots` slots of key tables, so that a test can
// see a full arena without filling 64 MiB.
void LimitListingStorage(size_t bytes, size_t table_slots);

// What the listings have done since the last reset, for tests and benches.
struct ListingActivity {
  unsigned reads = 0;      // directories read
  unsigned kept_uses = 0;  // lookups answered from a kept listing
};
ListingActivity ListingActivitySoFar();

// Forgets every kept listing, zeroes the activity, and restores the real
// clock and the whole storage.
void ResetDirListings();

#endif  // KORVENAL_HOST_DIR_LISTINGS_H_
