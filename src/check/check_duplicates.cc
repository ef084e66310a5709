// SPDX-License-Identifier: MIT
#include "check/check_duplicates.h"

#include "check/check_duplicates_testing.h"
#include "host/host.h"

namespace {

struct Slot {
  uint64_t hash;
  uint32_t line;  // 0: the slot is free
};

// Enough for the lists of nearly every service without asking the host;
// longer lists double the table whenever it is three quarters full.
constexpr size_t kFixedSlots = size_t{1} << 12;
Slot fixed_slots[kFixedSlots];

Slot* slots = fixed_slots;
size_t slot_count = kFixedSlots;  // a power of two
size_t used_slots = 0;
size_t slot_limit = 0;  // 0: as many as the host gives
uint32_t first_line_not_kept = 0;

uint64_t HashOf(std::string_view bytes) {
  uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  return hash;
}

Slot* FindSlot(Slot* table, size_t count, uint64_t hash) {
  size_t at = hash & (count - 1);
  while (table[at].line != 0 && table[at].hash != hash) at = (at + 1) & (count - 1);
  return &table[at];
}

void GiveBack(Slot* table, size_t count) {
  if (table != fixed_slots) HostUnmapMemory(table, count * sizeof(Slot));
}

// Doubles the table; false, with the table as it was, when the host has no
// memory for it or the limit forbids it.
bool Grow() {
  size_t grown_count = slot_count * 2;
  if (grown_count > SIZE_MAX / sizeof(Slot)) return false;
  if (slot_limit != 0 && grown_count > slot_limit) return false;
  auto* grown = static_cast<Slot*>(HostMapMemory(grown_count * sizeof(Slot)));
  if (grown == nullptr) return false;
  for (size_t at = 0; at < slot_count; ++at) {
    if (slots[at].line != 0) *FindSlot(grown, grown_count, slots[at].hash) = slots[at];
  }
  GiveBack(slots, slot_count);
  slots = grown;
  slot_count = grown_count;
  return true;
}

}  // namespace

uint32_t EarlierLineNaming(std::string_view key, uint32_t line) {
  uint64_t hash = HashOf(key);
  Slot* slot = FindSlot(slots, slot_count, hash);
  if (slot->line != 0) return slot->line;
  if (used_slots + 1 > slot_count / 4 * 3) {
    // Once the host has had no memory, it is not asked again at every line.
    if (first_line_not_kept != 0 || !Grow()) {
      if (first_line_not_kept == 0) first_line_not_kept = line;
      return 0;
    }
    slot = FindSlot(slots, slot_count, hash);
  }
  *slot = Slot{hash, line};
  ++used_slots;
  return 0;
}

uint32_t FirstLineNotKept() { return first_line_not_kept; }

void LimitDuplicateSlotsForTesting(size_t slots_at_most) { slot_limit = slots_at_most; }

void ResetCheckDuplicates() {
  GiveBack(slots, slot_count);
  slots = fixed_slots;
  slot_count = kFixedSlots;
  for (Slot& slot : fixed_slots) slot = Slot{};
  used_slots = 0;
  slot_limit = 0;
  first_line_not_kept = 0;
}
