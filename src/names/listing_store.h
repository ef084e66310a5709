// SPDX-License-Identifier: MIT
// Where the directory listings live, and how they are indexed: storage
// taken from the host as directories are read (host/mapped_region.h), every listing kept
// that fits it, and the listing being read at its end. How directories are
// read and whether one still is what its listing says is dir_listings'
// business; this is the storage, the keys and the index.
#ifndef KORVENAL_NAMES_LISTING_STORE_H_
#define KORVENAL_NAMES_LISTING_STORE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/host.h"
#include "names/listing_index.h"
#include "text/short_text.h"

// How a listing is read: whole, to be kept, or with only the entries that
// one lookup wants.
enum class ListingExtent : uint8_t { kWhole, kWantedOnly };

// Starts the listing of the directory read under `path`, in the place of the
// last one read when that was not kept. Where the system gives no more
// storage, a whole listing may take the place only of kept listings that
// went unused for more than `idle_to_drop` lookups (kNeverDrop: none), the
// wanted entries that of any. `wanted` must outlive the reading. False when
// not even the path fits.
inline constexpr uint64_t kNeverDrop = UINT64_MAX;
bool BeginListing(std::string_view path, ListingExtent extent, uint64_t idle_to_drop,
                  const ShortText<>& wanted);

// Adds an entry with its key to the listing being read. A whole listing that
// finds no room goes on with only the wanted entries. False when not even
// those fit.
bool AddToListing(std::string_view name, std::string_view key);

// Whether the listing being read went on with only the wanted entries
// because it would not fit whole even with no listing kept; one that merely
// found no room beside the kept ones is not.
bool ListingTooLargeToKeep();

// Indexes the listing just read and gives its entries of the wanted key in
// `matches`. A listing read whole is kept under `identity` when there is
// room (one begun for its wanted entries only never is); else it stays until
// the next listing begins. False when its index does not fit.
bool FinishListing(const HostDirectoryIdentity& identity, ListingMatches& matches);

// Whether the listing just finished was kept.
bool ListingWasKept();

// A kept listing.
struct Listing;

// The listing kept under `path`, or nullptr when there is none.
Listing* FindKept(std::string_view path);
const HostDirectoryIdentity& IdentityOf(const Listing& listing);

// Gives the entries of `listing` whose key is `wanted` in `matches`, and
// counts it as used.
void MatchKept(Listing& listing, const ShortText<>& wanted, ListingMatches& matches);

// Drops a kept listing whose directory has changed.
void DropKept(Listing& listing);

// The number of the name's lookup that last found `listing` current (read
// it, looked at its directory, or took it on trust), 0 for none; and the
// noting of one.
uint64_t ConfirmedBy(const Listing& listing);
void Confirm(Listing& listing, uint64_t name_lookup);

// The lookups so far, read or answered from a kept listing: the clock on
// which the store measures how long a listing went unused.
uint64_t ListingLookups();

// Empties the store, gives its storage back to the system, and lets it take
// no more than `bytes` for its listings (SIZE_MAX: whatever the system gives).
void ResetListingStore(size_t bytes);

#endif  // KORVENAL_NAMES_LISTING_STORE_H_
