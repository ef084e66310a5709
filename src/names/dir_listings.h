// SPDX-License-Identifier: MIT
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

// The names a run opens to read follow one another through the same
// directories: the lines of a list that name areas of one parent. A kept
// listing that the lookup of the name just before found current (read it,
// looked at its directory, or took it so itself) may be taken without a
// look: while the names go through a directory one after another, it is
// looked at once, when they come to it, not once a name.
//
// Why that is sound, with the open that follows the lookup (names.h:
// OpenByName): what can change in such a directory between two names is an
// entry added, removed or renamed, or the directory replaced under its
// path. A name that a listing taken on trust leads to nowhere (its entry
// gone or renamed, an entry added that it lacks) is looked up once more with
// every listing looked at first, so it ends as a checked lookup ends; not
// when the directory where it ended was read or looked at by the lookup
// itself, which is there under that path and lacks what a checked lookup
// finds it lacks. One
// that leads to something is opened by the system along its path as it is
// now, and only a regular file is read there (host.h: HostOpen), so an
// entry that was replaced is refused or read as what it is now, as when it
// is replaced between a checked lookup and its open. What a listing taken
// on trust does not see is an entry added beside the one it found, of a
// spelling that would now win (the exact spelling, or one earlier in byte
// order): the name finds the entry it found before, as when the new entry
// comes just after the lookup. The next name that goes through another
// directory ends the trust: a directory that names come back to is looked
// at again.
enum class KeptListingTrust : uint8_t {
  kLookFirst,       // one look at the directory before a kept listing answers
  kTrustConfirmed,  // no look when the name before this one found it current
};

// Starts the lookup of a name: what it finds current is confirmed by it.
void BeginNameLookup();

// When `directory` (a host path, "." for the current directory) has a kept
// listing that still describes it, gives its entries whose key equals
// `wanted` in `matches` and returns true. Costs one look at the directory
// (HostIdentifyDirectory) when a listing was kept under that path, nothing
// otherwise, and nothing when `trust` lets the listing be taken as the
// name before found it; `*taken_on_trust` is then set.
bool MatchKeptListing(const char* directory, const ShortText<>& wanted, ListingMatches& matches,
                      KeptListingTrust trust = KeptListingTrust::kLookFirst,
                      bool* taken_on_trust = nullptr);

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
