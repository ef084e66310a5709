// SPDX-License-Identifier: MIT
// The lookup of names over the memory store, for the unit tests that hold the
// memory store against the POSIX host in one program: there the names floor
// asks the POSIX host, so the memory store's answers are walked here by the
// same lookup, as a build on the memory store walks them.
#ifndef KORVENAL_TESTS_SUPPORT_MEMORY_NAMES_H_
#define KORVENAL_TESTS_SUPPORT_MEMORY_NAMES_H_

#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/host_names.h"
#include "names/listing_index.h"
#include "names/slash_lookup.h"
#include "names/slash_names.h"
#include "support/memory_store.h"

namespace memory_names {

// The entries of the latest memory directory read for a lookup, and their
// index, as the listings above the host would give them.
inline std::string memory_entries;
inline std::vector<ListingSlot> memory_slots;
inline const ShortText<>* memory_wanted = nullptr;

inline bool BeginMemoryListing(const HostDirectoryIdentity*) {
  memory_entries.clear();
  return true;
}

inline bool AddMemoryEntry(std::string_view name) {
  char key[kMaxTextLength];
  int key_length = FoldName(name, key);
  if (key_length < 0 ||
      std::string_view(key, static_cast<size_t>(key_length)) != memory_wanted->view()) {
    return true;
  }
  size_t at = memory_entries.size();
  memory_entries.resize(at + EntryBytes(name, memory_wanted->view()));
  WriteEntry(memory_entries.data() + at, name, memory_wanted->view());
  return true;
}

// The lookup's walk over the memory store's answers, as a build on the store
// looks names up: its host calls hand the walk's questions to it.
struct MemoryDirectories {
  const MemoryStore& memory;

  bool EntryExists(PathBuilder& path, std::string_view spelling) const {
    size_t directory_end = path.length;
    if (!path.Append(spelling)) return false;
    bool exists = memory.EntryExists(path.name.path);
    path.Truncate(directory_end);
    return exists;
  }
  static bool LookUpDirectory(const char* path, LookupDirectory& directory) {
    return MemoryStore::LookUpDirectory(path, directory);
  }
  static bool MayUseEntry(const LookupDirectory& directory, const char* path, const char* entry) {
    return MemoryStore::MayUseEntry(directory, path, entry);
  }
  // The memory store tells no directory's identity: nothing is kept.
  static bool MatchKeptEntries(const char*, const ShortText<>&, ListingMatches&) { return false; }
  uint16_t ReadEntries(const char* path, const ShortText<>& wanted, ListingMatches& matches,
                       NameFailure& why) const {
    memory_wanted = &wanted;
    if (uint16_t failure = memory.ListDirectory(path, {BeginMemoryListing, AddMemoryEntry}, why)) {
      return failure;
    }
    size_t count = 0;
    for (size_t at = 0; at < memory_entries.size(); at += EntryBytesAt(memory_entries.data(), at)) {
      ++count;
    }
    memory_slots.resize(count);
    BuildIndex(memory_entries.data(), memory_entries.size(), memory_slots.data());
    MatchIndex(memory_entries.data(), memory_slots.data(), count, wanted.view(), matches);
    return 0;
  }
};

}  // namespace memory_names

// Looks `name` up on `memory` as ResolveHostName looks it up on this host.
inline uint16_t ResolveOnMemory(const MemoryStore& memory, const ShortText<>& name, HostName& out,
                                NameUse use) {
  static LookupMemory lookup_memory;
  memory_names::MemoryDirectories directories{memory};
  return LookUpSlashName(directories, lookup_memory, name, out, use);
}

#endif  // KORVENAL_TESTS_SUPPORT_MEMORY_NAMES_H_
