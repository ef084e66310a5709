// Directory listings for the case-folded name lookup: a directory's entries
// with their folded keys, indexed by key, so that the entries a key names are
// found without a scan, however large the directory and however many of its
// names fold alike.
//
// A list names its directories side by side, so the same parents are searched
// once per line. A listing read during a run is kept for the rest of it, as
// long as its directory keeps its identity (device, inode, modification and
// change times) and there is memory for it; a directory that changes is read
// again once, at the next lookup in it. This is sound whatever the clock:
// the program works from a snapshot of the tree, and a change that lands in
// the same tick of the file system's clock as the listing, leaving the times
// as they were, is a change made just after the lookup, which no run can
// promise to see anyway.
#ifndef KORVENAL_NAMES_DIR_LISTINGS_H_
#define KORVENAL_NAMES_DIR_LISTINGS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/host_names.h"
#include "names/listing_index.h"
#include "text/short_text.h"

// When `directory` (a host path, "." for the current directory) has a kept
// listing that still describes it, gives its entries whose key equals
// `wanted` in `matches` and returns true. Costs one look at the directory
// (HostIdentifyDirectory) when a listing was kept under that path, nothing
// otherwise.
bool MatchKeptListing(const char* directory, const ShortText<>& wanted, ListingMatches& matches);

// Reads `directory` and gives its entries whose key equals `wanted` in
// `matches`, and keeps the whole listing when there is room for it. Where
// memory is short, only the wanted entries are kept for this one lookup.
// Returns 0, or the host's failure when the directory cannot be opened or
// read whole (an unread part might hold the entry that wins), with its
// reason in `why`.
uint16_t ReadListing(const char* directory, const ShortText<>& wanted, ListingMatches& matches,
                     NameFailure& why);

// Forgets every kept listing, gives the storage back to the system, and
// lifts a test's limit and zeroes its count (dir_listings_testing.h).
void ResetDirListings();

#endif  // KORVENAL_NAMES_DIR_LISTINGS_H_
