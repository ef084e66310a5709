// The memory host held against the POSIX host: the same small trees, in
// memory and in a temporary directory, give the same answers to the same
// calls, so that what a fuzz target finds on the memory host holds for the
// program.
#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "host/host.h"
#include "host/host_names.h"
#include "host/memory_host.h"
#include "names/drive_map.h"
#include "names/listing_index.h"
#include "names/names.h"
#include "names/slash_lookup.h"
#include "names/slash_names.h"
#include "support/program_state.h"
#include "support/temp_dir.h"

namespace {

// The entries of the latest memory directory read for a lookup, and their
// index, as the listings above the host would give them.
std::string memory_entries;
std::vector<ListingSlot> memory_slots;
const ShortText<>* memory_wanted = nullptr;

bool BeginMemoryListing(const HostDirectoryIdentity*) {
  memory_entries.clear();
  return true;
}

bool AddMemoryEntry(std::string_view name) {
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

// The lookup's walk over the memory host's answers, as a build on the memory
// host looks names up: its host calls hand the walk's questions to it.
struct MemoryDirectories {
  const MemoryHost& memory;

  bool EntryExists(PathBuilder& path, std::string_view spelling) const {
    size_t directory_end = path.length;
    if (!path.Append(spelling)) return false;
    bool exists = memory.EntryExists(path.name.path);
    path.Truncate(directory_end);
    return exists;
  }
  static bool LookUpDirectory(const char* path, LookupDirectory& directory) {
    return MemoryHost::LookUpDirectory(path, directory);
  }
  static bool MayUseEntry(const LookupDirectory& directory, const char* path, const char* entry) {
    return MemoryHost::MayUseEntry(directory, path, entry);
  }
  // The memory host tells no directory's identity: nothing is kept.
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

uint16_t ResolveOnMemory(const MemoryHost& memory, const ShortText<>& name, HostName& out,
                         NameUse use) {
  static LookupMemory lookup_memory;
  MemoryDirectories directories{memory};
  return LookUpSlashName(directories, lookup_memory, name, out, use);
}

// A name to write is looked up before the host opens it, as the file layer
// does; the same on both hosts.
uint16_t PosixOpenToWrite(const ShortText<>& name, const HostFileIdentity* keep, size_t keep_count,
                          WriteWay& way, HostHandle& handle, HandleKind& kind) {
  HostName host;
  uint16_t failure = ResolveHostName(name, host, NameUse::kWrite);
  return failure != 0 ? failure : HostOpenToWrite(host, keep, keep_count, way, handle, kind);
}
uint16_t MemoryOpenToWrite(MemoryHost& memory, const ShortText<>& name,
                           const HostFileIdentity* keep, size_t keep_count, WriteWay& way,
                           HostHandle& handle, HandleKind& kind) {
  HostName host;
  uint16_t failure = ResolveOnMemory(memory, name, host, NameUse::kWrite);
  return failure != 0 ? failure : memory.OpenToWrite(host, keep, keep_count, way, handle, kind);
}
uint16_t PosixProbeCreate(const ShortText<>& name, InPlaceReason& reason) {
  HostName host;
  reason = InPlaceReason::kNone;
  uint16_t failure = ResolveHostName(name, host, NameUse::kWrite);
  return failure != 0 ? failure : HostProbeCreate(host, nullptr, 0, reason);
}
uint16_t MemoryProbeCreate(const MemoryHost& memory, const ShortText<>& name,
                           InPlaceReason& reason) {
  HostName host;
  reason = InPlaceReason::kNone;
  uint16_t failure = ResolveOnMemory(memory, name, host, NameUse::kWrite);
  return failure != 0 ? failure : memory.ProbeCreate(host, nullptr, 0, reason);
}

struct Entry {
  const char* path;   // a host path below the tree's directory
  const char* bytes;  // nullptr for a directory
};

// Names that differ in case, code page 437 letters in UTF-8, a name that is
// no code page 437 text, and a file where a directory could be.
const Entry kTree[] = {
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

// What one host made of a name: every answer as text, to be compared whole.
std::string Outcome(uint16_t code, const HostName& host) {
  return std::to_string(code) + " " + host.path + " device=" + std::to_string(host.device) +
         " resolved=" + std::to_string(host.resolved) +
         " why=" + std::to_string(static_cast<int>(host.failure));
}

class MemoryHostAgainstPosix : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    ASSERT_TRUE(memory_.MakeDirectory(dir_.path()) && memory_.ChangeDirectory(dir_.path()));
    for (const Entry& entry : kTree) {
      if (entry.bytes == nullptr) {
        dir_.MakeDir(entry.path);
        ASSERT_TRUE(memory_.MakeDirectory(entry.path));
      } else {
        dir_.Write(entry.path, entry.bytes);
        ASSERT_TRUE(memory_.WriteFile(entry.path, entry.bytes));
      }
    }
    ASSERT_EQ(MapDrive('D', dir_.path()), DriveMapping::kMapped);
  }
  void TearDown() override { ResetDriveMap(); }

  std::string PosixResolve(const std::string& name, NameUse use) {
    HostName host;
    uint16_t code = ResolveHostName(ShortText<>(name), host, use);
    return Outcome(code, host);
  }
  std::string MemoryResolve(const std::string& name, NameUse use) {
    HostName host;
    uint16_t code = ResolveOnMemory(memory_, ShortText<>(name), host, use);
    return Outcome(code, host);
  }

  // Opens `name` to read and reads it whole, on the POSIX host.
  std::string PosixRead(const std::string& name) {
    HostHandle handle;
    HandleKind kind;
    uint64_t size = 0;
    uint16_t code = OpenByName(ShortText<>(name), handle, kind, &size);
    std::string result = Outcome(code, LastReadOpen);
    if (code == 0) {
      result += " kind=" + std::to_string(static_cast<int>(kind)) +
                " size=" + std::to_string(size) + " [" +
                ReadAll(handle, [](HostHandle h, char* b, size_t s,
                                   size_t& g) { return HostRead(h, b, s, g); }) +
                "]";
      EXPECT_EQ(HostClose(handle, Transfer::kRead), 0);
    }
    return result;
  }
  std::string MemoryRead(const std::string& name) {
    HostHandle handle;
    HandleKind kind;
    HostName host;
    uint64_t size = 0;
    uint16_t code = ResolveOnMemory(memory_, ShortText<>(name), host, NameUse::kRead);
    if (code == 0) code = memory_.Open(host, handle, kind, &size);
    std::string result = Outcome(code, host);
    if (code == 0) {
      result += " kind=" + std::to_string(static_cast<int>(kind)) +
                " size=" + std::to_string(size) + " [" +
                ReadAll(handle, [this](HostHandle h, char* b, size_t s,
                                       size_t& g) { return memory_.Read(h, b, s, g); }) +
                "]";
      EXPECT_EQ(memory_.Close(handle, Transfer::kRead), 0);
    }
    return result;
  }

  template <typename Reader>
  static std::string ReadAll(HostHandle handle, Reader read) {
    std::string bytes;
    char chunk[3];  // short, so that reads go on where the last one ended
    for (size_t got = 1; got != 0;) {
      if (uint16_t code = read(handle, chunk, sizeof chunk, got))
        return "<" + std::to_string(code) + ">";
      bytes.append(chunk, got);
    }
    return bytes;
  }

  // Every entry below the tree's directory, a file with its bytes, sorted.
  std::vector<std::string> PosixTree() {
    std::vector<std::string> listing;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) {
      std::string path = std::filesystem::relative(entry.path(), dir_.path()).string();
      listing.push_back(entry.is_directory() ? path + "/"
                                             : path + "=" + ReadWholeFile(entry.path()));
    }
    std::sort(listing.begin(), listing.end());
    return listing;
  }
  std::vector<std::string> MemoryTree() {
    std::vector<std::string> listing;
    AddMemoryEntries("", listing);
    std::sort(listing.begin(), listing.end());
    return listing;
  }
  void AddMemoryEntries(const std::string& prefix, std::vector<std::string>& listing) {
    for (const std::string& name : memory_.Entries(prefix.empty() ? "." : prefix)) {
      std::string path = prefix + name;
      std::string bytes;
      if (memory_.ReadFile(path, bytes)) {
        listing.push_back(path + "=" + bytes);
      } else {
        listing.push_back(path + "/");
        AddMemoryEntries(path + "/", listing);
      }
    }
  }

  TempDir dir_;
  ScopedWorkingDirectory in_tree_{dir_.path()};
  MemoryHost memory_;
};

// The DOS names the program meets: plain, folded, with drives, devices,
// "." and "..", separators doubled and at the end, and names that fail on
// the way.
const char* const kNames[] = {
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

TEST_F(MemoryHostAgainstPosix, NamesResolveAlike) {
  for (const char* name : kNames) {
    for (NameUse use : {NameUse::kRead, NameUse::kWrite}) {
      EXPECT_EQ(MemoryResolve(name, use), PosixResolve(name, use)) << name;
    }
  }
}

TEST_F(MemoryHostAgainstPosix, FilesOpenAndReadAlike) {
  for (const char* name : kNames) {
    EXPECT_EQ(MemoryRead(name), PosixRead(name)) << name;
    InPlaceReason memory_reason, posix_reason;
    EXPECT_EQ(MemoryProbeCreate(memory_, ShortText<>(name), memory_reason),
              PosixProbeCreate(ShortText<>(name), posix_reason))
        << name;
    EXPECT_EQ(memory_reason, posix_reason) << name;
  }
  EXPECT_EQ(memory_.open_handles(), 0u);
}

// Written in place and whole, over files, new names and what cannot be
// written: the same answers, and the same trees afterwards.
TEST_F(MemoryHostAgainstPosix, WritesLeaveTheSameTrees) {
  const char* const names[] = {
      "DOCS\\DESCRIPT.ION",
      "docs\\NEW.ANS",
      "D:\\\\report.ans",  // below the mapped drive: never the machine's own root
      "UMLAUT\\\x8E.ANS",
      "DOCS",
      "NOPE\\REPORT.ANS",
      "LIST.LST\\X",
      "NUL",
      "D:\\GAMES\\OUT",
      "DOCS\\",
  };
  for (WriteWay wanted : {WriteWay::kInPlace, WriteWay::kWhole}) {
    for (const char* name : names) {
      std::string text = std::string("written to ") + name;
      WriteWay posix_way = wanted, memory_way = wanted;
      HostHandle posix_handle, memory_handle;
      HandleKind posix_kind, memory_kind;
      uint16_t posix_code =
          PosixOpenToWrite(ShortText<>(name), nullptr, 0, posix_way, posix_handle, posix_kind);
      uint16_t memory_code = MemoryOpenToWrite(memory_, ShortText<>(name), nullptr, 0, memory_way,
                                               memory_handle, memory_kind);
      ASSERT_EQ(memory_code, posix_code) << name;
      if (posix_code != 0) continue;
      EXPECT_EQ(memory_way, posix_way) << name;
      EXPECT_EQ(memory_kind, posix_kind) << name;
      size_t posix_put = 0, memory_put = 0;
      EXPECT_EQ(HostWrite(posix_handle, text.data(), text.size(), posix_put), 0);
      EXPECT_EQ(memory_.Write(memory_handle, text.data(), text.size(), memory_put), 0);
      EXPECT_EQ(memory_put, posix_put);
      if (posix_way == WriteWay::kWhole) {
        EXPECT_EQ(memory_.CommitReplacement(memory_handle), HostCommitReplacement(posix_handle));
      } else {
        EXPECT_EQ(memory_.Close(memory_handle, Transfer::kWrite),
                  HostClose(posix_handle, Transfer::kWrite));
      }
      EXPECT_EQ(MemoryTree(), PosixTree()) << name;
    }
  }
  EXPECT_EQ(memory_.open_handles(), 0u);
}

// A replacement that is abandoned leaves the old file; one that is kept from
// replacing a source of the run is refused before anything is written.
TEST_F(MemoryHostAgainstPosix, AbandonedAndRefusedReplacementsChangeNothing) {
  HostHandle posix_handle, memory_handle;
  HandleKind kind;
  HostName host;
  ASSERT_EQ(OpenByName("LIST.LST", posix_handle, kind), 0);
  ASSERT_EQ(ResolveOnMemory(memory_, "LIST.LST", host, NameUse::kRead), 0);
  ASSERT_EQ(memory_.Open(host, memory_handle, kind), 0);
  HostFileIdentity posix_source = HostIdentityOf(posix_handle);
  HostFileIdentity memory_source = memory_.IdentityOf(memory_handle);
  EXPECT_TRUE(memory_source.known);
  for (const char* name : {"list.lst", "D:LIST.LST"}) {
    WriteWay way = WriteWay::kWhole;
    HostHandle handle;
    EXPECT_EQ(MemoryOpenToWrite(memory_, name, &memory_source, 1, way, handle, kind),
              kAccessDenied);
    way = WriteWay::kWhole;
    EXPECT_EQ(PosixOpenToWrite(name, &posix_source, 1, way, handle, kind), kAccessDenied);
  }
  HostClose(posix_handle, Transfer::kRead);
  memory_.Close(memory_handle, Transfer::kRead);

  WriteWay posix_way = WriteWay::kWhole, memory_way = WriteWay::kWhole;
  ASSERT_EQ(PosixOpenToWrite("DOCS\\DESCRIPT.ION", nullptr, 0, posix_way, posix_handle, kind), 0);
  ASSERT_EQ(
      MemoryOpenToWrite(memory_, "DOCS\\DESCRIPT.ION", nullptr, 0, memory_way, memory_handle, kind),
      0);
  size_t put;
  HostWrite(posix_handle, "lost", 4, put);
  memory_.Write(memory_handle, "lost", 4, put);
  HostClose(posix_handle, Transfer::kWrite);
  HostAbandonReplacement();
  memory_.Close(memory_handle, Transfer::kWrite);
  memory_.AbandonReplacement();
  EXPECT_EQ(MemoryTree(), PosixTree());
  EXPECT_EQ(memory_.open_handles(), 0u);
}

// What the memory host does where the POSIX host has a terminal and streams.

}  // namespace
