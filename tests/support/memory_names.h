// SPDX-License-Identifier: MIT
// The lookup of names over the memory store, and the tree and the names it
// is tried on, for the unit tests that hold the memory store against the
// POSIX host in one program: there the names floor asks the POSIX host, so
// the memory store's answers are walked here by the same lookup, as a build
// on the memory store walks them.
#ifndef KORVENAL_TESTS_SUPPORT_MEMORY_NAMES_H_
#define KORVENAL_TESTS_SUPPORT_MEMORY_NAMES_H_

#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "host/host.h"
#include "host/host_names.h"
#include "names/drive_map.h"
#include "names/listing_index.h"
#include "names/slash_lookup.h"
#include "names/slash_names.h"
#include "support/memory_store.h"
#include "support/temp_dir.h"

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

// The small tree that the tests holding the memory store against the POSIX
// host build twice, in a temporary directory and in the store.
struct TwinTreeEntry {
  const char* path;   // a host path below the tree's directory
  const char* bytes;  // nullptr for a directory
};

// Names that differ in case, code page 437 letters in UTF-8, a name that is
// no code page 437 text, and a file where a directory could be.
inline const TwinTreeEntry kTwinTree[] = {
    {"Docs/DESCRIPT.ION", "@d5 Docs"},
    {"docs/descript.ion", "@d7 docs"},
    {"GAMES/descript.ion", "@d1 games"},
    {"games", nullptr},
    {"cases/Ab", "Ab"},
    {"cases/aB", "aB"},
    {"cases/ab", "ab"},
    {"umlaut/K\xC3\xA4se.txt", "Kase"},
    {"euro/\xE2\x82\xAC", "euro"},
    {"list.lst", "FILES\r\n"},
    {"empty", nullptr},
};

// Builds kTwinTree in `dir` and in `memory`, each working in `dir`'s path,
// with the drive D: mapped there.
inline void MakeTwinTrees(const TempDir& dir, MemoryStore& memory) {
  ASSERT_TRUE(memory.MakeDirectory(dir.path()) && memory.ChangeDirectory(dir.path()));
  for (const TwinTreeEntry& entry : kTwinTree) {
    if (entry.bytes == nullptr) {
      dir.MakeDir(entry.path);
      ASSERT_TRUE(memory.MakeDirectory(entry.path));
    } else {
      dir.Write(entry.path, entry.bytes);
      ASSERT_TRUE(memory.WriteFile(entry.path, entry.bytes));
    }
  }
  ASSERT_EQ(MapDrive('D', dir.path()), DriveMapping::kMapped);
}

// The DOS names the program meets: plain, folded, with drives, devices,
// "." and "..", separators doubled and at the end, and names that fail on
// the way.
inline const char* const kDosNamesMet[] = {
    "Docs\\DESCRIPT.ION",      // exact spelling wins
    "docs\\descript.ion",      // exact spelling wins, the other one
    "DOCS\\DESCRIPT.ION",      // the first match in byte order
    "dOcS\\Descript.Ion",      // folded in every component
    "GAMES\\DESCRIPT.ION",     // a directory and a file of one spelling apart
    "games\\DESCRIPT.ION",     // the empty directory of that name
    "CASES\\AB",               // first of three case matches
    "cases\\aB",               // exact among them
    "UMLAUT\\K\x8ESE.TXT",     // capital A-umlaut finds the small one
    "umlaut\\k\x84se.txt",     // small a-umlaut
    "EURO\\X",                 // a name that is no code page 437 text
    "LIST.LST\\DESCRIPT.ION",  // a file stands where a directory must be
    "NOPE\\DESCRIPT.ION",      // a missing directory on the way
    "DOCS\\NOPE",              // a missing file
    "DOCS",                    // a directory
    "\\\\DOCS//\\DESCRIPT.ION",
    "DOCS\\..\\LIST.LST",
    "docs\\..\\GAMES\\..\\.\\umlaut\\K\x84SE.TXT",
    ".\\LIST.LST",
    "DOCS\\.",
    "C:LIST.LST",              // a drive that is not mapped
    "D:\\DOCS\\DESCRIPT.ION",  // a mapped drive
    "D:docs\\descript.ion",
    "D:",
    "NUL",
    "c:\\some\\where\\nul",
    "DOCS\\",
};

#endif  // KORVENAL_TESTS_SUPPORT_MEMORY_NAMES_H_
