// SPDX-License-Identifier: MIT
#include "names/dir_listings.h"

#include <cstdint>

#include "host/failure_codes.h"
#include "host/host.h"
#include "names/dir_listings_testing.h"
#include "names/listing_store.h"
#include "names/slash_names.h"

namespace {

ListingActivity activity;

// The names looked up so far: the clock by which a kept listing tells
// whether the name before this one found it current.
uint64_t name_lookup = 0;

// The directories last read whole but not kept, for lack of memory, and
// when. Read again, one found too large to keep even alone gives only the
// entries a lookup wants at once, instead of filling the storage again; one
// that only found no room beside the kept listings may now take the place
// of those that went unused for longer than it did between its two reads:
// a list that asks more parents in turn than memory holds keeps as many as
// fit, rather than dropping each just before it is asked again.
struct NotKept {
  HostDirectoryIdentity identity;
  uint64_t read_at = 0;  // on the listings' clock of lookups
  bool too_large = false;
};
constexpr int kNotKeptRemembered = 64;
NotKept not_kept[kNotKeptRemembered];
int not_kept_next = 0;

NotKept* FindNotKept(const HostDirectoryIdentity& identity) {
  for (NotKept& known : not_kept) {
    if (known.read_at != 0 && SameHostDirectory(known.identity, identity)) return &known;
  }
  return nullptr;
}

void RememberNotKept(NotKept* known, const HostDirectoryIdentity& identity) {
  if (known == nullptr) {
    known = &not_kept[not_kept_next];
    not_kept_next = (not_kept_next + 1) % kNotKeptRemembered;
  }
  *known = {identity, ListingLookups(), ListingTooLargeToKeep()};
}

// The failure of a listing that found no room.
uint16_t NoRoomForListing(NameFailure& why) {
  why = NameFailure::kOther;
  return kGeneralFailure;
}

// The read under way: what it is for, and what the directory was when it was
// opened.
struct Reading {
  const char* directory = nullptr;
  const ShortText<>* wanted = nullptr;
  HostDirectoryIdentity identity;
  NotKept* before = nullptr;
  ListingExtent extent = ListingExtent::kWhole;
};
Reading reading;

// The read's start, with the directory's identity: whole, unless it was
// found too large to keep before or cannot be told again.
bool BeginReading(const HostDirectoryIdentity* identity) {
  bool known = identity != nullptr;
  reading.identity = known ? *identity : HostDirectoryIdentity{};
  reading.before = known ? FindNotKept(reading.identity) : nullptr;
  reading.extent = known && (reading.before == nullptr || !reading.before->too_large)
                       ? ListingExtent::kWhole
                       : ListingExtent::kWantedOnly;
  uint64_t idle_to_drop =
      reading.before != nullptr ? ListingLookups() + 1 - reading.before->read_at : kNeverDrop;
  return BeginListing(reading.directory, reading.extent, idle_to_drop, *reading.wanted);
}

// Adds an entry to the listing with its key; a name that is no code page
// 437 text has none and matches only when spelled exactly.
bool AddEntry(std::string_view name) {
  char key[kMaxTextLength];
  int key_length = FoldName(name, key);
  if (key_length < 0) return true;
  return AddToListing(name, std::string_view(key, static_cast<size_t>(key_length)));
}

}  // namespace

void BeginNameLookup() { ++name_lookup; }

bool MatchKeptListing(const char* directory, const ShortText<>& wanted, ListingMatches& matches,
                      KeptListingTrust trust, bool* taken_on_trust) {
  Listing* listing = FindKept(directory);
  if (listing == nullptr) return false;
  uint64_t confirmed = ConfirmedBy(*listing);
  bool on_trust =
      trust == KeptListingTrust::kTrustConfirmed && confirmed != 0 && confirmed + 1 >= name_lookup;
  if (on_trust) {
    if (taken_on_trust != nullptr) *taken_on_trust = true;
  } else {
    ++activity.looks;
    HostDirectoryIdentity now;
    if (!HostIdentifyDirectory(directory, now) || !SameHostDirectory(IdentityOf(*listing), now)) {
      DropKept(*listing);
      return false;
    }
  }
  Confirm(*listing, name_lookup);
  ++activity.kept_uses;
  MatchKept(*listing, wanted, matches);
  return true;
}

uint16_t ReadListing(const char* directory, const ShortText<>& wanted, ListingMatches& matches,
                     NameFailure& why) {
  ++activity.reads;
  reading = Reading{directory, &wanted, {}, nullptr, ListingExtent::kWhole};
  if (uint16_t failure = HostListDirectory(directory, {BeginReading, AddEntry}, why)) {
    return failure;
  }
  if (!FinishListing(reading.identity, matches)) return NoRoomForListing(why);
  if (ListingWasKept()) {
    if (Listing* kept = FindKept(directory)) Confirm(*kept, name_lookup);
  } else if (reading.extent == ListingExtent::kWhole) {
    RememberNotKept(reading.before, reading.identity);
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
  reading = Reading{};
  for (NotKept& known : not_kept) known = NotKept{};
  not_kept_next = 0;
  name_lookup = 0;
  activity = ListingActivity{};
}
