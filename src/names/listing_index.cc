// SPDX-License-Identifier: MIT
// The index of a listing: its entries sorted by key (in the order of their
// hashes) and, among one key's, by name, so that building it costs n log n
// and a lookup log n however many entries share a key, and the first
// candidate in byte order, or one spelled exactly, is found without weighing
// the others. The hashes spread evenly, so a lookup starts where its hash
// would stand and searches outward from there.
#include "names/listing_index.h"

#include <algorithm>
#include <cstring>

namespace {

// A key's hash, by which the index groups its keys: one comparison of two
// numbers tells two keys apart, even keys that begin alike, as names in a
// directory often do ("FILE0001.ZIP", "FILE0002.ZIP").
uint64_t HashOf(std::string_view key) {
  uint64_t hash = 14695981039346656037u;  // FNV-1a, then a final mix
  for (char c : key) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdu;
  return hash ^ hash >> 33;
}

// Eight bytes of `bytes` from `from` on as a big-endian number, padded with
// zeros.
uint64_t HeadOf(std::string_view bytes, size_t from) {
  uint64_t head = 0;
  for (size_t i = from; i < from + 8; ++i) {
    head = head << 8 | (i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u);
  }
  return head;
}

std::string_view KeyAt(const char* entries, uint32_t offset) {
  const char* at = entries + offset;
  return std::string_view(at + 2, static_cast<unsigned char>(at[0]));
}

std::string_view NameAt(const char* entries, uint32_t offset) {
  const char* at = entries + offset;
  return std::string_view(at + 2 + static_cast<unsigned char>(at[0]),
                          static_cast<unsigned char>(at[1]));
}

// Whether the key of `slot` sorts before `key`, whose hash is `hash`.
bool KeyBefore(const char* entries, const ListingSlot& slot, uint64_t hash, std::string_view key) {
  if (slot.key_hash != hash) return slot.key_hash < hash;
  return KeyAt(entries, slot.entry) < key;
}

// Where `hash` would stand among `count` sorted hashes spread evenly over
// their range, as a good hash's are.
size_t EvenSpreadPlace(uint64_t hash, size_t count) {
  return static_cast<size_t>(((hash >> 32) * static_cast<uint64_t>(count)) >> 32);
}

// The first of `count` slots for which `in_front` is false, where it is true
// for every slot in front of that one: looked for in steps that double from
// `guess` on, then halved within the last step. Near its guess a lookup
// touches a few neighbouring slots instead of halving the whole index, whose
// slots in a large listing lie far apart in memory.
template <typename InFront>
const ListingSlot* FirstNotBefore(const ListingSlot* slots, size_t count, size_t guess,
                                  InFront in_front) {
  size_t low = 0;       // in_front holds for every slot before low
  size_t high = count;  // and for none from high on
  if (guess < count && in_front(slots[guess])) {
    low = guess + 1;
    for (size_t step = 1; low + step - 1 < count; step *= 2) {
      size_t probe = low + step - 1;
      if (!in_front(slots[probe])) {
        high = probe;
        break;
      }
      low = probe + 1;
    }
  } else {
    high = guess < count ? guess : count;
    for (size_t step = 1; step <= high; step *= 2) {
      size_t probe = high - step;
      if (in_front(slots[probe])) {
        low = probe + 1;
        break;
      }
      high = probe;
    }
  }
  return std::partition_point(slots + low, slots + high, in_front);
}

}  // namespace

size_t EntryBytes(std::string_view name, std::string_view key) {
  return 2 + key.size() + name.size() + 1;
}

void WriteEntry(char* at, std::string_view name, std::string_view key) {
  at[0] = static_cast<char>(key.size());
  at[1] = static_cast<char>(name.size());
  std::memcpy(at + 2, key.data(), key.size());
  std::memcpy(at + 2 + key.size(), name.data(), name.size());
  at[2 + key.size() + name.size()] = '\0';
}

size_t EntryBytesAt(const char* entries, size_t offset) {
  auto at = static_cast<uint32_t>(offset);
  return EntryBytes(NameAt(entries, at), KeyAt(entries, at));
}

bool EntryHasKey(const char* entries, size_t offset, std::string_view key) {
  return KeyAt(entries, static_cast<uint32_t>(offset)) == key;
}

void BuildIndex(const char* entries, size_t entry_bytes, ListingSlot* slots) {
  size_t count = 0;
  for (size_t at = 0; at < entry_bytes; at += EntryBytesAt(entries, at)) {
    auto offset = static_cast<uint32_t>(at);
    std::string_view name = NameAt(entries, offset);
    slots[count++] = {HashOf(KeyAt(entries, offset)), {HeadOf(name, 0), HeadOf(name, 8)}, offset};
  }
  auto name_before = [entries](const ListingSlot& a, const ListingSlot& b) {
    if (a.name_head[0] != b.name_head[0]) return a.name_head[0] < b.name_head[0];
    if (a.name_head[1] != b.name_head[1]) return a.name_head[1] < b.name_head[1];
    return NameAt(entries, a.entry) < NameAt(entries, b.entry);
  };
  // Sorted first as if keys of one hash were one key, which they nearly
  // always are; then each run of one hash is looked over, and sorted by its
  // keys too where two keys share a hash.
  std::sort(slots, slots + count, [&](const ListingSlot& a, const ListingSlot& b) {
    if (a.key_hash != b.key_hash) return a.key_hash < b.key_hash;
    return name_before(a, b);
  });
  for (size_t run = 0, end; run < count; run = end) {
    bool one_key = true;
    std::string_view key = KeyAt(entries, slots[run].entry);
    for (end = run + 1; end < count && slots[end].key_hash == slots[run].key_hash; ++end) {
      one_key = one_key && KeyAt(entries, slots[end].entry) == key;
    }
    if (one_key) continue;
    std::sort(slots + run, slots + end, [&](const ListingSlot& a, const ListingSlot& b) {
      if (int order = KeyAt(entries, a.entry).compare(KeyAt(entries, b.entry))) return order < 0;
      return name_before(a, b);
    });
  }
}

void MatchIndex(const char* entries, const ListingSlot* slots, size_t count,
                std::string_view wanted, ListingMatches& matches) {
  uint64_t hash = HashOf(wanted);
  auto before = [&](const ListingSlot& slot) { return KeyBefore(entries, slot, hash, wanted); };
  auto matching = [&](const ListingSlot& slot) {
    return slot.key_hash == hash && KeyAt(entries, slot.entry) == wanted;
  };
  const ListingSlot* first = FirstNotBefore(slots, count, EvenSpreadPlace(hash, count), before);
  const ListingSlot* end =
      FirstNotBefore(first, count - static_cast<size_t>(first - slots), 0, matching);
  matches.Set(entries, first, end);
}

bool ListingMatches::Holds(std::string_view name) const {
  const ListingSlot* at = std::partition_point(
      first_, end_, [&](const ListingSlot& slot) { return NameAt(entries_, slot.entry) < name; });
  return at != end_ && NameAt(entries_, at->entry) == name;
}

const char* ListingMatches::Next() {
  if (next_ == end_) return nullptr;
  return NameAt(entries_, (next_++)->entry).data();
}

void ListingMatches::Set(const char* entries, const ListingSlot* first, const ListingSlot* end) {
  entries_ = entries;
  first_ = next_ = first;
  end_ = end;
}
