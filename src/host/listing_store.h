// Where the POSIX host's directory listings live: one static arena for the
// entries of every listing and one for their hash tables, a few slots of
// kept listings, and the listing being read, which ends the arena. How
// directories are read and when a listing may be kept is dir_listings'
// business; this is the storage, the keys and the index.
#ifndef KORVENAL_HOST_LISTING_STORE_H_
#define KORVENAL_HOST_LISTING_STORE_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string_view>

#include "host/dir_listings.h"
#include "text/short_text.h"

// What a kept listing was read from: the directory and its times then.
struct DirIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified = {};
  timespec changed = {};
};

// The key of a host entry name into `key` (room for kMaxTextLength bytes):
// its code page 437 bytes, upper-cased as UpperText does. Returns its length,
// or -1 for a name that is not code page 437 text, which has no key.
int FoldName(std::string_view utf8, char* key);

// Starts the listing of the directory read under `path`, in the place of the
// last one read when that was not kept. With `whole` it takes every entry
// and may be kept; else only the entries whose key is `wanted` (which must
// outlive the listing's reading). False when not even the path fits.
bool BeginListing(std::string_view path, bool whole, const ShortText<>& wanted);

// Adds an entry with its key to the listing being read. A whole listing that
// no longer fits, even with every kept listing dropped, goes on with only
// the wanted entries. False when not even those fit.
bool AddToListing(std::string_view name, std::string_view key);

// Indexes the listing just read and gives its entries of the wanted key in
// `matches`. When `keep_as` is given and the listing is whole, moves it into
// a kept slot under that identity, dropping the one used longest ago; else
// it stays until the next listing begins. False when its table does not fit.
bool FinishListing(const DirIdentity* keep_as, ListingMatches& matches);

// A kept listing.
struct Listing;

// The listing kept under `path`, or nullptr when there is none.
Listing* FindKept(std::string_view path);
const DirIdentity& IdentityOf(const Listing& listing);

// Gives the entries of `listing` whose key is `wanted` in `matches`, and
// counts it as used.
void MatchKept(Listing& listing, const ShortText<>& wanted, ListingMatches& matches);

// Drops a kept listing whose directory has changed.
void DropKept(Listing& listing);

// Empties the store and lets it use no more than `bytes` of entries and
// `table_slots` slots of tables (at most the whole arenas).
void ResetListingStore(size_t bytes, size_t table_slots);

#endif  // KORVENAL_HOST_LISTING_STORE_H_
