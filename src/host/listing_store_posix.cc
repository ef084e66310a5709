#include <algorithm>
#include <cstring>

#include "host/listing_store.h"
#include "text/cp437.h"

namespace {

// All listings live in one arena: each starts with the path it was read
// under, followed by its entries. An entry is stored as the offset of the
// next entry with the same key (0 for none, else the offset plus one; such
// entries are chained in byte order of their names), its key's length (one
// byte), the key, and the name with its NUL. Offsets count from the end of
// the listing's path, so a listing can move. A second arena holds each
// listing's hash table of keys: for each key, the offset plus one of the
// first of its entries.
//
// 64 MiB of entries hold a directory of a million entries with names of up
// to 29 bytes (an entry takes twice its name and six bytes), and a table of
// four million slots serves two million entries at half load. Static storage
// costs nothing until it is touched: a run over a hundred areas touches a
// few pages of it.
constexpr size_t kArenaBytes = size_t{64} << 20;
constexpr size_t kTableSlots = size_t{4} << 20;
char arena[kArenaBytes];
uint32_t table_arena[kTableSlots];
size_t arena_used = 0;
size_t table_used = 0;
size_t arena_limit = kArenaBytes;  // lowered by tests
size_t table_limit = kTableSlots;

}  // namespace

struct Listing {
  size_t bytes_begin = 0;  // in arena: the path, then the entries
  size_t bytes_end = 0;
  size_t path_length = 0;
  uint32_t path_hash = 0;
  size_t entry_count = 0;
  size_t table_begin = 0;  // in table_arena; the size is a power of two
  size_t table_end = 0;
  DirIdentity identity;
  unsigned last_use = 0;  // in kept: 0 when the slot is free

  char* entries() const { return arena + bytes_begin + path_length; }
  size_t entry_bytes() const { return bytes_end - bytes_begin - path_length; }
  std::string_view path() const { return std::string_view(arena + bytes_begin, path_length); }
};

namespace {

// Enough for the parents of a deep tree (C:\SRV\BBS\FILES\AREA..., each
// searched once a line) beside the directories met only once: fewer slots
// than a line's parents would evict every listing before its next use.
constexpr int kListingsKept = 16;
Listing kept[kListingsKept];
unsigned use_clock = 0;

// The listing of the directory being read, and afterwards, when it was not
// kept, of the last one read: it ends the arena, and the next read reuses
// its space.
Listing reading;
bool reading_in_arena = false;

// How the listing being read is filled: whole, to be kept, or with only the
// entries that one lookup wants.
bool filling_whole = false;
const ShortText<>* filling_wanted = nullptr;

// --- keys and entries -------------------------------------------------------

// Each byte of code page 437 as UpperText leaves it.
struct FoldTable {
  char upper[256];
};

FoldTable MakeFoldTable() {
  FoldTable table;
  for (int byte = 0; byte < 256; ++byte) {
    ShortText<> one;
    one.Append(static_cast<char>(byte));
    UpperText(one);
    table.upper[byte] = one.at(1);
  }
  return table;
}

uint32_t HashBytes(std::string_view bytes) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

constexpr size_t kLinkBytes = sizeof(uint32_t);

struct Entry {
  char* at;
  std::string_view key;
  const char* name;

  uint32_t next() const {
    uint32_t link;
    std::memcpy(&link, at, kLinkBytes);
    return link;
  }
  void set_next(uint32_t link) const { std::memcpy(at, &link, kLinkBytes); }
  size_t bytes() const { return kLinkBytes + 1 + key.size() + std::strlen(name) + 1; }
};

Entry EntryAt(char* entries, size_t offset) {
  char* at = entries + offset;
  auto key_length = static_cast<unsigned char>(at[kLinkBytes]);
  const char* key = at + kLinkBytes + 1;
  return {at, std::string_view(key, key_length), key + key_length};
}

// The table slot of `key` in `listing`: the one holding its first entry, or
// the empty one where that would go.
uint32_t& SlotOf(const Listing& listing, std::string_view key) {
  size_t mask = listing.table_end - listing.table_begin - 1;
  uint32_t* table = table_arena + listing.table_begin;
  for (size_t at = HashBytes(key) & mask;; at = (at + 1) & mask) {
    if (table[at] == 0 || EntryAt(listing.entries(), table[at] - 1).key == key) return table[at];
  }
}

// Gives in `matches` the entries of `listing` whose key is `wanted`.
void MatchListing(const Listing& listing, const ShortText<>& wanted, ListingMatches& matches) {
  uint32_t first = listing.table_end > listing.table_begin ? SlotOf(listing, wanted.view()) : 0;
  matches.Set(listing.entries(), first);
}

// --- arena -------------------------------------------------------------------

bool Fits(size_t bytes, size_t slots) {
  return arena_used + bytes <= arena_limit && table_used + slots <= table_limit;
}

// Moves `size` units of every listing in use (the kept ones and the one
// being read) down to the start of an arena, in order, so that the space of
// dropped listings is used again.
template <typename Unit>
size_t CompactArena(Listing** live, size_t count, Unit* arena_start, size_t Listing::*begin,
                    size_t Listing::*end) {
  std::sort(live, live + count,
            [begin](const Listing* a, const Listing* b) { return a->*begin < b->*begin; });
  size_t to = 0;
  for (size_t i = 0; i < count; ++i) {
    Listing& listing = *live[i];
    size_t size = listing.*end - listing.*begin;
    std::memmove(arena_start + to, arena_start + listing.*begin, size * sizeof(Unit));
    listing.*begin = to;
    listing.*end = to + size;
    to += size;
  }
  return to;
}

// Entry offsets count from their listing's path, so only the listings' own
// positions change.
void Compact() {
  Listing* live[kListingsKept + 1];
  size_t count = 0;
  for (Listing& listing : kept) {
    if (listing.last_use != 0) live[count++] = &listing;
  }
  live[count++] = &reading;
  arena_used = CompactArena(live, count, arena, &Listing::bytes_begin, &Listing::bytes_end);
  table_used = CompactArena(live, count, table_arena, &Listing::table_begin, &Listing::table_end);
}

// The kept listing used longest ago, or nullptr when none is kept.
Listing* OldestKept() {
  Listing* oldest = nullptr;
  for (Listing& listing : kept) {
    if (listing.last_use != 0 && (oldest == nullptr || listing.last_use < oldest->last_use)) {
      oldest = &listing;
    }
  }
  return oldest;
}

// Makes room at the end of the arenas for the listing being read, dropping
// kept listings, those used longest ago first. False when even the listing
// alone would not fit.
bool Reserve(size_t bytes, size_t slots) {
  for (;;) {
    if (Fits(bytes, slots)) return true;
    Compact();
    if (Fits(bytes, slots)) return true;
    Listing* oldest = OldestKept();
    if (oldest == nullptr) return false;
    *oldest = Listing{};
  }
}

// --- the listing being read ---------------------------------------------------

// Starts the listing of `directory` at the end of the arena, in the space of
// the last one read when that was not kept.
bool StartReading(std::string_view directory) {
  if (reading_in_arena) {
    arena_used = reading.bytes_begin;
    table_used = reading.table_begin;
  }
  reading = Listing{};
  reading.bytes_begin = reading.bytes_end = arena_used;
  reading.table_begin = reading.table_end = table_used;
  reading_in_arena = true;
  if (!Reserve(directory.size(), 0)) return false;
  std::memcpy(arena + arena_used, directory.data(), directory.size());
  arena_used += directory.size();
  reading.path_length = directory.size();
  reading.path_hash = HashBytes(directory);
  reading.bytes_end = arena_used;
  return true;
}

// Drops the entries of the listing being read that `wanted` does not name.
void KeepOnlyWanted(const ShortText<>& wanted) {
  char* entries = reading.entries();
  size_t end = reading.entry_bytes();
  size_t to = 0;
  reading.entry_count = 0;
  for (size_t at = 0; at < end;) {
    Entry entry = EntryAt(entries, at);
    size_t size = entry.bytes();
    if (entry.key == wanted.view()) {
      std::memmove(entries + to, entries + at, size);
      to += size;
      ++reading.entry_count;
    }
    at += size;
  }
  reading.bytes_end = reading.bytes_begin + reading.path_length + to;
  arena_used = reading.bytes_end;
}

bool AddEntry(std::string_view name, std::string_view key) {
  if (!filling_whole && key != filling_wanted->view()) return true;
  size_t size = kLinkBytes + 1 + key.size() + name.size() + 1;
  if (!Reserve(size, 0)) {
    if (!filling_whole) return false;
    // Too large to keep: this lookup is answered from its own entries.
    filling_whole = false;
    KeepOnlyWanted(*filling_wanted);
    return AddEntry(name, key);
  }
  char* at = arena + arena_used;
  std::memset(at, 0, kLinkBytes);
  at[kLinkBytes] = static_cast<char>(key.size());
  char* key_at = at + kLinkBytes + 1;
  std::memcpy(key_at, key.data(), key.size());
  std::memcpy(key_at + key.size(), name.data(), name.size());
  key_at[key.size() + name.size()] = '\0';
  arena_used += size;
  reading.bytes_end = arena_used;
  ++reading.entry_count;
  return true;
}

// Puts the entry at `offset` into the table, in its key's chain in byte
// order of the names.
void IndexEntry(size_t offset) {
  char* entries = reading.entries();
  Entry entry = EntryAt(entries, offset);
  auto link = static_cast<uint32_t>(offset + 1);
  uint32_t& slot = SlotOf(reading, entry.key);
  if (slot == 0 || std::strcmp(entry.name, EntryAt(entries, slot - 1).name) < 0) {
    entry.set_next(slot);
    slot = link;
    return;
  }
  Entry before = EntryAt(entries, slot - 1);
  while (before.next() != 0 &&
         std::strcmp(EntryAt(entries, before.next() - 1).name, entry.name) < 0) {
    before = EntryAt(entries, before.next() - 1);
  }
  entry.set_next(before.next());
  before.set_next(link);
}

size_t TableSize(size_t entries) {
  size_t size = 8;
  while (size < 2 * entries) size *= 2;
  return size;
}

// Gives the listing just read its table, at most half full so that a probe
// ends soon. False when no table fits.
bool IndexReading() {
  size_t size = TableSize(reading.entry_count);
  if (!Reserve(0, size)) {
    if (!filling_whole) return false;
    filling_whole = false;
    KeepOnlyWanted(*filling_wanted);
    return IndexReading();
  }
  reading.table_begin = table_used;
  reading.table_end = table_used + size;
  table_used += size;
  std::fill(table_arena + reading.table_begin, table_arena + reading.table_end, 0u);
  size_t end = reading.entry_bytes();
  for (size_t at = 0; at < end; at += EntryAt(reading.entries(), at).bytes()) IndexEntry(at);
  return true;
}

// Moves the whole listing just read into a slot of its own.
Listing& KeepReading(const DirIdentity& identity) {
  for (Listing& listing : kept) {
    if (listing.last_use != 0 && listing.path() == reading.path()) listing = Listing{};
  }
  Listing* slot = nullptr;
  for (Listing& listing : kept) {
    if (listing.last_use == 0) {
      slot = &listing;
      break;
    }
  }
  if (slot == nullptr) slot = OldestKept();
  *slot = reading;
  slot->identity = identity;
  slot->last_use = ++use_clock;
  reading = Listing{};
  reading.bytes_begin = reading.bytes_end = arena_used;
  reading.table_begin = reading.table_end = table_used;
  reading_in_arena = false;
  return *slot;
}

}  // namespace

int FoldName(std::string_view utf8, char* key) {
  static const FoldTable fold = MakeFoldTable();
  int length = 0;
  while (!utf8.empty()) {
    unsigned char byte = static_cast<unsigned char>(utf8[0]);
    size_t used = 1;
    if (byte >= 0x80) {
      used = Utf8ToCp437(utf8.data(), utf8.size(), byte);
      if (used == 0) return -1;
    }
    if (length == kMaxTextLength) return -1;
    key[length++] = fold.upper[byte];
    utf8.remove_prefix(used);
  }
  return length;
}

const char* ListingMatches::Next() {
  if (next_ == 0) return nullptr;
  Entry entry = EntryAt(entries_, next_ - 1);
  next_ = entry.next();
  return entry.name;
}

void ListingMatches::Set(char* entries, uint32_t first) {
  entries_ = entries;
  next_ = first;
}

bool BeginListing(std::string_view path, bool whole, const ShortText<>& wanted) {
  filling_whole = whole;
  filling_wanted = &wanted;
  return StartReading(path);
}

bool AddToListing(std::string_view name, std::string_view key) { return AddEntry(name, key); }

bool FinishListing(const DirIdentity* keep_as, ListingMatches& matches) {
  if (!IndexReading()) return false;
  bool keep = keep_as != nullptr && filling_whole;
  MatchListing(keep ? KeepReading(*keep_as) : reading, *filling_wanted, matches);
  filling_wanted = nullptr;
  return true;
}

Listing* FindKept(std::string_view path) {
  uint32_t path_hash = HashBytes(path);
  for (Listing& listing : kept) {
    if (listing.last_use != 0 && listing.path_hash == path_hash && listing.path() == path) {
      return &listing;
    }
  }
  return nullptr;
}

const DirIdentity& IdentityOf(const Listing& listing) { return listing.identity; }

void MatchKept(Listing& listing, const ShortText<>& wanted, ListingMatches& matches) {
  listing.last_use = ++use_clock;
  MatchListing(listing, wanted, matches);
}

void DropKept(Listing& listing) { listing = Listing{}; }

void ResetListingStore(size_t bytes, size_t table_slots) {
  for (Listing& listing : kept) listing = Listing{};
  reading = Listing{};
  reading_in_arena = false;
  filling_whole = false;
  filling_wanted = nullptr;
  arena_used = 0;
  table_used = 0;
  use_clock = 0;
  arena_limit = std::min(bytes, kArenaBytes);
  table_limit = std::min(table_slots, kTableSlots);
}
