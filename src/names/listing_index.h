// SPDX-License-Identifier: MIT
// The entries of a listing and their index. An entry is stored as the
// lengths of its key and of its name (one byte each: a host name has at most
// 255 bytes), the key, and the name with its NUL; entries follow one
// another, and the index refers to them by their offsets from the first, so
// that a listing can move as a whole. The matches a lookup is given are
// slots of this index, so they are told here, at the bottom of the listings.
#ifndef KORVENAL_NAMES_LISTING_INDEX_H_
#define KORVENAL_NAMES_LISTING_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

// One entry of a listing's index: where the entry is, its key's hash, and
// the first 16 bytes of its name, so that most comparisons of the index's sort
// and search end without looking at the entry. The name's head is
// big-endian and padded with zero bytes, which no name holds: comparing heads
// as numbers compares the bytes.
struct ListingSlot {
  uint64_t key_hash;
  uint64_t name_head[2];
  uint32_t entry;
};

// The entries of one directory whose key equals a wanted key, in byte order
// of their names: the order in which a lookup weighs its candidates. An
// entry's key is its name's code page 437 bytes, folded as FoldDosName
// folds them; a name that is not code page 437 text has none and is never a
// candidate (it matches only when spelled exactly). Valid until the next
// lookup or read of any directory.
class ListingMatches {
 public:
  // Whether one of the candidates is spelled exactly `name`.
  bool Holds(std::string_view name) const;

  // The next candidate's name, NUL-terminated; nullptr after the last.
  const char* Next();

  // Set by MatchIndex only, over the slots it found.
  void Set(const char* entries, const ListingSlot* first, const ListingSlot* end);

 private:
  const char* entries_ = nullptr;
  const ListingSlot* first_ = nullptr;
  const ListingSlot* next_ = nullptr;
  const ListingSlot* end_ = nullptr;
};

// The bytes an entry of `name` and `key` (each of at most 255 bytes) takes,
// and the writing of one there.
size_t EntryBytes(std::string_view name, std::string_view key);
void WriteEntry(char* at, std::string_view name, std::string_view key);

// The bytes of the entry at `offset`, and whether its key is `key`.
size_t EntryBytesAt(const char* entries, size_t offset);
bool EntryHasKey(const char* entries, size_t offset, std::string_view key);

// Fills `slots` (room for one per entry) with the index of the `entry_bytes`
// of entries at `entries`: sorted by key, and a key's entries by name, in
// byte order.
void BuildIndex(const char* entries, size_t entry_bytes, ListingSlot* slots);

// Gives in `matches` the entries among `count` indexed ones whose key is
// `wanted`.
void MatchIndex(const char* entries, const ListingSlot* slots, size_t count,
                std::string_view wanted, ListingMatches& matches);

#endif  // KORVENAL_NAMES_LISTING_INDEX_H_
