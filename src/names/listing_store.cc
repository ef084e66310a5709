// SPDX-License-Identifier: MIT
#include "names/listing_store.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "host/mapped_region.h"
#include "names/listing_store_testing.h"

// A listing is one block of storage: the path it was read under, its
// entries, and its index, in that order. Offsets within a block count from
// its start, so a block can move.
struct Listing {
  size_t begin = 0;        // of the block, in the blocks' region
  size_t path_length = 0;  // the entries follow the path
  size_t index_at = 0;     // from the block's start; 8-aligned
  size_t count = 0;        // entries
  size_t bytes = 0;        // of the whole block, a multiple of 8
  uint32_t path_hash = 0;
  HostDirectoryIdentity identity;
  uint64_t last_use = 0;  // on the clock of lookups
  uint64_t confirmed_by = 0;  // the name's lookup that last found it current
  bool live = false;      // false once dropped; its block awaits compaction

  std::string_view path(const char* blocks) const {
    return std::string_view(blocks + begin, path_length);
  }
};

namespace {

// Three regions taken from the system as listings are read: the blocks, one
// after another, with the listing being read at the end; the kept listings'
// headers, in the order of their blocks; and a hash table from paths to
// headers (each slot a header's number plus one, 0 for none).
MappedRegion blocks;
size_t blocks_used = 0;
MappedRegion headers;
size_t header_count = 0;
MappedRegion path_table;
size_t path_slots = 0;  // a power of two, or 0 before the first listing is kept

size_t live_bytes = 0;   // of kept listings' blocks
size_t dead_bytes = 0;   // of dropped ones', until they are compacted away
uint64_t use_clock = 0;  // lookups so far, read or answered from a kept listing

// The listing being read; afterwards, when it was not kept, the last one
// read, whose block the next read reuses.
Listing reading;
bool reading_at_end = false;
ListingExtent filling = ListingExtent::kWhole;
const ShortText<>* filling_wanted = nullptr;
bool too_large = false;  // the listing being read would not fit whole however much is dropped
uint64_t admit_idle = 0;

constexpr size_t kBlockAlignment = alignof(ListingSlot);

size_t Aligned(size_t bytes) {
  return (bytes + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment;
}

Listing* Headers() { return reinterpret_cast<Listing*>(headers.base); }
uint32_t* PathSlots() { return reinterpret_cast<uint32_t*>(path_table.base); }

uint32_t HashBytes(std::string_view bytes) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

char* EntriesOf(const Listing& listing) {
  return blocks.base + listing.begin + listing.path_length;
}
size_t EntryBytesOf(const Listing& listing) {
  // The index starts 8-aligned behind the entries; the entries end where the
  // block's end stands while it is read.
  size_t end = listing.index_at != 0 ? listing.index_at : blocks_used - listing.begin;
  return end - listing.path_length;
}

void MatchListing(const Listing& listing, const ShortText<>& wanted, ListingMatches& matches) {
  const auto* slots =
      reinterpret_cast<const ListingSlot*>(blocks.base + listing.begin + listing.index_at);
  MatchIndex(EntriesOf(listing), slots, listing.count, wanted.view(), matches);
}

// --- the path table ----------------------------------------------------------

uint32_t& SlotFor(std::string_view path, uint32_t hash) {
  size_t mask = path_slots - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    uint32_t& slot = PathSlots()[at];
    if (slot == 0) return slot;
    const Listing& listing = Headers()[slot - 1];
    if (listing.live && listing.path_hash == hash && listing.path(blocks.base) == path) return slot;
  }
}

// Fills the table anew with the live headers, in `slots` slots. False when
// the system gives no memory for it.
bool RebuildPathTable(size_t slots) {
  if (!GrowRegion(path_table, slots * sizeof(uint32_t))) return false;
  path_slots = slots;
  std::fill(PathSlots(), PathSlots() + path_slots, 0u);
  for (size_t i = 0; i < header_count; ++i) {
    const Listing& listing = Headers()[i];
    if (listing.live)
      SlotFor(listing.path(blocks.base), listing.path_hash) = static_cast<uint32_t>(i + 1);
  }
  return true;
}

// --- making room -------------------------------------------------------------

// Moves every live block down over the dropped ones, in order, and the block
// being read behind them.
void Compact() {
  size_t to = 0;
  size_t kept = 0;
  for (size_t i = 0; i < header_count; ++i) {
    Listing listing = Headers()[i];
    if (!listing.live) continue;
    std::memmove(blocks.base + to, blocks.base + listing.begin, listing.bytes);
    listing.begin = to;
    to += listing.bytes;
    Headers()[kept++] = listing;
  }
  header_count = kept;
  dead_bytes = 0;
  if (reading_at_end) {
    size_t size = blocks_used - reading.begin;
    std::memmove(blocks.base + to, blocks.base + reading.begin, size);
    reading.begin = to;
    to += size;
  }
  blocks_used = to;
  if (path_slots != 0) RebuildPathTable(path_slots);  // no larger: it needs no memory
}

void Drop(Listing& listing) {
  listing.live = false;
  live_bytes -= listing.bytes;
  dead_bytes += listing.bytes;
}

// Drops kept listings that went unused for more than `idle` lookups, those
// used longest ago first, until `wanted` bytes are free. Returns whether it
// dropped any.
bool DropListingsFor(size_t wanted, uint64_t idle) {
  if (use_clock <= idle) return false;
  uint64_t used_before = use_clock - idle;  // a last use before this is idle enough
  auto freed_before = [](uint64_t use) {
    size_t bytes = 0;
    for (size_t i = 0; i < header_count; ++i) {
      const Listing& listing = Headers()[i];
      if (listing.live && listing.last_use < use) bytes += listing.bytes;
    }
    return bytes;
  };
  // The oldest last use that, with all used before it, frees enough.
  uint64_t low = 0;
  uint64_t high = used_before;
  while (low < high) {
    uint64_t middle = low + (high - low) / 2;
    if (freed_before(middle) >= wanted) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  bool dropped = false;
  for (size_t i = 0; i < header_count; ++i) {
    Listing& listing = Headers()[i];
    if (listing.live && listing.last_use < low) {
      Drop(listing);
      dropped = true;
    }
  }
  return dropped;
}

// The idleness beyond which a kept listing may make room for the listing
// being read: any, for the entries one lookup wants; for a whole one, only
// those idle longer than the one being read was between its last two reads.
uint64_t DroppableIdle() { return filling == ListingExtent::kWhole ? admit_idle : 0; }

// Makes room for `bytes` more at the end of the blocks. Where the system
// gives no more, kept listings make room: a quarter of them at least, so
// that a reading that grows by small steps does not move the others at
// every step. False when there is no room even so.
bool Reserve(size_t bytes) {
  while (!GrowRegion(blocks, blocks_used + bytes)) {
    if (!DropListingsFor(std::max(bytes, live_bytes / 4), DroppableIdle()) && dead_bytes == 0) {
      return false;
    }
    Compact();
  }
  return true;
}

// --- the listing being read -----------------------------------------------

// Drops the entries of the listing being read that the lookup does not want,
// when `more` bytes of it found no room. Notes whether it would not fit even
// alone in all the storage the system gave.
void KeepOnlyWanted(size_t more) {
  too_large = blocks_used + more - reading.begin > blocks.size;
  filling = ListingExtent::kWantedOnly;
  char* entries = EntriesOf(reading);
  size_t end = EntryBytesOf(reading);
  size_t to = 0;
  reading.count = 0;
  for (size_t at = 0; at < end;) {
    size_t size = EntryBytesAt(entries, at);
    if (EntryHasKey(entries, at, filling_wanted->view())) {
      std::memmove(entries + to, entries + at, size);
      to += size;
      ++reading.count;
    }
    at += size;
  }
  blocks_used = reading.begin + reading.path_length + to;
}

// Gives the listing just read its index, behind its entries.
bool IndexReading() {
  size_t index_at = Aligned(blocks_used);
  size_t index_bytes = index_at - blocks_used + reading.count * sizeof(ListingSlot);
  if (!Reserve(index_bytes)) {
    if (filling != ListingExtent::kWhole) return false;
    KeepOnlyWanted(index_bytes);
    return IndexReading();
  }
  index_at = Aligned(blocks_used);  // the reserve may have moved the block
  size_t entry_bytes = EntryBytesOf(reading);
  auto* slots = reinterpret_cast<ListingSlot*>(blocks.base + index_at);
  BuildIndex(EntriesOf(reading), entry_bytes, slots);
  reading.index_at = index_at - reading.begin;
  blocks_used = index_at + reading.count * sizeof(ListingSlot);
  reading.bytes = blocks_used - reading.begin;
  return true;
}

// Room for one more kept listing's header and its place in the path table,
// the table at most half full. Where the system gives no more, as when the
// blocks have taken all there is, kept listings make room as for a block.
bool RoomForHeader() {
  for (;;) {
    if (GrowRegion(headers, (header_count + 1) * sizeof(Listing)) &&
        ((header_count + 1) * 2 <= path_slots ||
         RebuildPathTable(std::max<size_t>(64, path_slots * 2)))) {
      return true;
    }
    if (!DropListingsFor(std::max<size_t>(live_bytes / 4, 1), admit_idle) && dead_bytes == 0) {
      return false;
    }
    Compact();
  }
}

// Makes the listing just read a kept one. False when there is no memory for
// its header or its place in the path table.
bool KeepReading(const HostDirectoryIdentity& identity) {
  if (!RoomForHeader()) return false;
  std::string_view path = reading.path(blocks.base);
  uint32_t& slot = SlotFor(path, reading.path_hash);
  if (slot != 0) Drop(Headers()[slot - 1]);  // its directory has changed since
  reading.identity = identity;
  reading.last_use = use_clock;
  reading.live = true;
  new (Headers() + header_count) Listing(reading);
  slot = static_cast<uint32_t>(++header_count);  // the table has not moved meanwhile
  live_bytes += reading.bytes;
  reading_at_end = false;
  return true;
}

}  // namespace

bool BeginListing(std::string_view path, ListingExtent extent, uint64_t idle_to_drop,
                  const ShortText<>& wanted) {
  if (reading_at_end) blocks_used = reading.begin;
  reading_at_end = false;
  // Dropped listings are compacted away once they outweigh the kept ones.
  if (dead_bytes > live_bytes) Compact();
  filling = extent;
  filling_wanted = &wanted;
  too_large = false;
  admit_idle = idle_to_drop;
  ++use_clock;
  reading = Listing{};
  reading.begin = blocks_used;
  reading_at_end = true;
  if (!Reserve(path.size())) return false;
  std::memcpy(blocks.base + reading.begin, path.data(), path.size());
  blocks_used = reading.begin + path.size();
  reading.path_length = path.size();
  reading.path_hash = HashBytes(path);
  return true;
}

bool AddToListing(std::string_view name, std::string_view key) {
  if (filling != ListingExtent::kWhole && key != filling_wanted->view()) return true;
  size_t size = EntryBytes(name, key);
  if (!Reserve(size)) {
    if (filling != ListingExtent::kWhole) return false;
    // No room to keep it: this lookup is answered from its own entries.
    KeepOnlyWanted(size);
    return AddToListing(name, key);
  }
  WriteEntry(blocks.base + blocks_used, name, key);
  blocks_used += size;
  ++reading.count;
  return true;
}

bool ListingTooLargeToKeep() { return too_large; }

bool ListingWasKept() { return !reading_at_end; }

bool FinishListing(const HostDirectoryIdentity& identity, ListingMatches& matches) {
  if (!IndexReading()) return false;
  if (filling == ListingExtent::kWhole && KeepReading(identity)) {
    Listing& kept = Headers()[header_count - 1];
    MatchListing(kept, *filling_wanted, matches);
  } else {
    MatchListing(reading, *filling_wanted, matches);
  }
  return true;
}

Listing* FindKept(std::string_view path) {
  if (path_slots == 0) return nullptr;
  uint32_t slot = SlotFor(path, HashBytes(path));
  return slot == 0 ? nullptr : &Headers()[slot - 1];
}

const HostDirectoryIdentity& IdentityOf(const Listing& listing) { return listing.identity; }

void MatchKept(Listing& listing, const ShortText<>& wanted, ListingMatches& matches) {
  listing.last_use = ++use_clock;
  MatchListing(listing, wanted, matches);
}

void DropKept(Listing& listing) { Drop(listing); }

uint64_t ConfirmedBy(const Listing& listing) { return listing.confirmed_by; }

void Confirm(Listing& listing, uint64_t name_lookup) { listing.confirmed_by = name_lookup; }

void ResetListingStore(size_t bytes) {
  ReleaseRegion(blocks);
  ReleaseRegion(headers);
  ReleaseRegion(path_table);
  blocks.limit = bytes;
  blocks_used = header_count = path_slots = 0;
  live_bytes = dead_bytes = 0;
  use_clock = 0;
  reading = Listing{};
  reading_at_end = false;
  filling = ListingExtent::kWhole;
  filling_wanted = nullptr;
  too_large = false;
  admit_idle = 0;
}

uint64_t ListingLookups() { return use_clock; }

size_t ListingStorageBytes() { return blocks.size + headers.size + path_table.size; }
