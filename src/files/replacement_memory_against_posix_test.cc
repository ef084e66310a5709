// SPDX-License-Identifier: MIT
// The report's replacement run over the memory store and over the POSIX host,
// with names looked up as the file layer looks them up: the same small
// trees, in memory and in a temporary directory, give the same answers and
// leave the same trees, so that what a fuzz target finds of a report written
// on the memory store holds for the program.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/host.h"
#include "host/host_names.h"
#include "names/drive_map.h"
#include "names/names.h"
#include "replacement/replace_file.h"
#include "replacement/replace_flow.h"
#include "support/memory_names.h"
#include "support/memory_store.h"
#include "support/program_state.h"
#include "support/temp_dir.h"

namespace {

// The memory store's answers to the calls the flow asks, by the same names.
struct MemoryCalls {
  // Not owned. It points at the fixture's store, so the flow changes the same tree and handles
  // that the tests inspect directly.
  MemoryStore* host;

  // Like the calls below it, this passes its arguments straight on and adds no decision of its
  // own, so a difference between the hosts cannot start in this adapter.
  uint16_t LookAtWriteTarget(const HostName& name, HostWriteTarget& target) {
    return host->LookAtWriteTarget(name, target);
  }
  void LetGoOfWriteTarget(HostWriteTarget& target) { host->LetGoOfWriteTarget(target); }
  uint16_t OpenInPlace(const HostWriteTarget& target, InPlaceOpen how, HostHandle& handle,
                       HandleKind& kind) {
    return host->OpenInPlace(target, how, handle, kind);
  }
  void NameSeedParts(uint64_t& process, uint64_t& time) { host->NameSeedParts(process, time); }
  HostCreation CreateUnnamedBeside(HostWriteTarget& target, HostNewFile& file, uint16_t& failure) {
    return host->CreateUnnamedBeside(target, file, failure);
  }
  HostCreation CreateNamedBeside(HostWriteTarget& target, const char* name, HostNewFile& file,
                                 uint16_t& failure) {
    return host->CreateNamedBeside(target, name, file, failure);
  }
  bool ClaimNewFile(const HostWriteTarget& target, const char* name, HostNewFile& file) {
    return host->ClaimNewFile(target, name, file);
  }
  HostCreation CarryAttributes(const HostNewFile& file, const HostWriteTarget& target,
                               uint16_t& failure) {
    return host->CarryAttributes(file, target, failure);
  }
  HostCreation ProbeCreateBeside(HostWriteTarget& target, uint16_t& failure) {
    return host->ProbeCreateBeside(target, failure);
  }
  bool DirectoryTakesNewFiles(const HostWriteTarget& target) {
    return host->DirectoryTakesNewFiles(target);
  }
  uint16_t ProbeOpenInPlace(const HostWriteTarget& target) {
    return host->ProbeOpenInPlace(target);
  }
  uint16_t FlushNewFile(const HostNewFile& file) { return host->FlushNewFile(file); }
  HostCreation NameNewFile(const HostNewFile& file, const HostWriteTarget& target, const char* name,
                           uint16_t& failure) {
    return host->NameNewFile(file, target, name, failure);
  }
  uint16_t CloseBeforeRename(HostNewFile& file, bool renaming) {
    return host->CloseBeforeRename(file, renaming);
  }
  uint16_t RenameOver(HostNewFile& file, const HostWriteTarget& target, const char* name,
                      bool& busy, HostHandle& new_bytes) {
    return host->RenameOver(file, target, name, busy, new_bytes);
  }
  void RemoveNewFile(HostNewFile& file, const HostWriteTarget& target, const char* name) {
    host->RemoveNewFile(file, target, name);
  }
  void DropClaim(HostNewFile& file) { host->DropClaim(file); }
  uint16_t OverwriteWith(HostHandle new_bytes, const HostWriteTarget& target) {
    return host->OverwriteWith(new_bytes, target);
  }
  uint16_t FlushDirectory(const HostWriteTarget& target) { return host->FlushDirectory(target); }
  bool LookAtEntry(const HostWriteTarget& target, HostListedEntry& entry) {
    return host->LookAtEntry(target, entry);
  }
  void RemoveUnheld(const HostWriteTarget& target, const HostListedEntry& entry) {
    host->RemoveUnheld(target, entry);
  }
  void HoldEndingSignals(HostSignalsHeld& held) { host->HoldEndingSignals(held); }
  void ReleaseEndingSignals(const HostSignalsHeld& held) { host->ReleaseEndingSignals(held); }
};

// Holds the two sides of each comparison. The POSIX side works through free functions on the
// temporary directory, the memory side through memory_flow_ on memory_. Both look a name up first
// and then run the replacement, and the tests compare failure codes, the way used and the
// resulting trees.
class ReplacementOnMemoryAndPosix : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    MakeTwinTrees(dir_, memory_);
  }
  // The POSIX replacement and the drive map are process-wide, so they would carry over into the
  // next test. The memory flow needs no reset, being a member of a fixture that is built anew for
  // each test.
  void TearDown() override {
    ResetReplacement();
    ResetDriveMap();
  }

  // A name to write is looked up before the flow opens it, as the file layer
  // does; the same on both hosts.
  uint16_t PosixOpenToWrite(const ShortText<>& name, const HostFileIdentity* keep,
                            size_t keep_count, WriteWay& way, HostHandle& handle,
                            HandleKind& kind) {
    HostName host;
    // A failed lookup is returned as if the open had failed. In that case `way` keeps the caller's
    // value and `handle` and `kind` are not set, so callers check the code before they use them.
    uint16_t failure = ResolveHostName(name, host, NameUse::kWrite);
    return failure != 0 ? failure : OpenFileToWrite(host, keep, keep_count, way, handle, kind);
  }
  uint16_t MemoryOpenToWrite(const ShortText<>& name, const HostFileIdentity* keep,
                             size_t keep_count, WriteWay& way, HostHandle& handle,
                             HandleKind& kind) {
    HostName host;
    uint16_t failure = ResolveOnMemory(memory_, name, host, NameUse::kWrite);
    return failure != 0 ? failure
                        : memory_flow_.OpenToWrite(host, keep, keep_count, way, handle, kind);
  }
  uint16_t PosixProbe(const ShortText<>& name, InPlaceReason& reason) {
    HostName host;
    // Set before the lookup, so that the reason has a value even when the name cannot be resolved;
    // ProbesAnswerAlike compares the reasons for failing names too.
    reason = InPlaceReason::kNone;
    uint16_t failure = ResolveHostName(name, host, NameUse::kWrite);
    // No kept sources are passed, so the probe answers for the target alone.
    return failure != 0 ? failure : ProbeFileToWrite(host, nullptr, 0, reason);
  }
  uint16_t MemoryProbe(const ShortText<>& name, InPlaceReason& reason) {
    HostName host;
    reason = InPlaceReason::kNone;
    uint16_t failure = ResolveOnMemory(memory_, name, host, NameUse::kWrite);
    return failure != 0 ? failure : memory_flow_.Probe(host, nullptr, 0, reason);
  }

  // Every entry below the tree's directory, a file with its bytes, sorted.
  std::vector<std::string> PosixTree() {
    std::vector<std::string> listing;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) {
      // Paths are made relative to the temporary directory, whose own name is different from run
      // to run and unknown to the memory store.
      std::string path = std::filesystem::relative(entry.path(), dir_.path()).string();
      // A directory ends in "/" and a file has "=" and its bytes, so an empty file "A=" cannot be
      // mistaken for a directory "A/".
      listing.push_back(entry.is_directory() ? path + "/"
                                             : path + "=" + ReadWholeFile(entry.path()));
    }
    // Directory iteration has no specified order, so both listings are sorted before they are
    // compared.
    std::sort(listing.begin(), listing.end());
    return listing;
  }
  std::vector<std::string> MemoryTree() {
    std::vector<std::string> listing;
    AddMemoryEntries("", listing);
    std::sort(listing.begin(), listing.end());
    return listing;
  }
  // Walks the store depth first. `prefix` is empty at the top and otherwise ends in "/": with
  // prefix "A/" and name "B", a file is listed as "A/B=" and its bytes, while a directory is
  // listed as "A/B/" and then walked with that as the new prefix.
  void AddMemoryEntries(const std::string& prefix, std::vector<std::string>& listing) {
    for (const std::string& name : memory_.Entries(prefix.empty() ? "." : prefix)) {
      std::string path = prefix + name;
      std::string bytes;
      // An entry that cannot be read as a file is taken for a directory.
      if (memory_.ReadFile(path, bytes)) {
        listing.push_back(path + "=" + bytes);
      } else {
        listing.push_back(path + "/");
        AddMemoryEntries(path + "/", listing);
      }
    }
  }

  // The order of these members matters: in_tree_ needs the path of dir_, and memory_flow_ keeps
  // the address of memory_. Destruction runs in reverse, so each goes before what it depends on.
  TempDir dir_;
  // Relative names resolve against the working directory, so this is what puts the POSIX side's
  // files inside the temporary tree.
  ScopedWorkingDirectory in_tree_{dir_.path()};
  MemoryStore memory_;
  ReplaceFlow<MemoryCalls> memory_flow_{MemoryCalls{&memory_}};
};

TEST_F(ReplacementOnMemoryAndPosix, ProbesAnswerAlike) {
  for (const char* name : kDosNamesMet) {
    // Left unset because both probes store a reason before anything can fail.
    InPlaceReason memory_reason, posix_reason;
    EXPECT_EQ(MemoryProbe(ShortText<>(name), memory_reason),
              PosixProbe(ShortText<>(name), posix_reason))
        << name;
    EXPECT_EQ(memory_reason, posix_reason) << name;
  }
  // A probe only asks, so whatever it opened in the store must have been let go again.
  EXPECT_EQ(memory_.open_handles(), 0u);
}

// Written in place and whole, over files, new names and what cannot be
// written: the same answers, and the same trees afterwards.
TEST_F(ReplacementOnMemoryAndPosix, WritesLeaveTheSameTrees) {
  const char* const names[] = {
      "DOCS\\DESCRIPT.ION", "docs\\NEW.ANS",
      "D:\\\\report.ans",  // below the mapped drive: never the machine's own root
      "UMLAUT\\\x8E.ANS",   "DOCS",          "NOPE\\REPORT.ANS", "LIST.LST\\X", "NUL",
      "D:\\GAMES\\OUT",     "DOCS\\",
  };
  // The trees are not rebuilt between rounds. A name that the in-place round created is therefore
  // an existing file when the whole-file round reaches it.
  for (WriteWay wanted : {WriteWay::kInPlace, WriteWay::kWhole}) {
    for (const char* name : names) {
      // The text contains the name, so bytes that land in another name's file show up in the
      // listing.
      std::string text = std::string("written to ") + name;
      // Passed in as the way wanted and given back as the way used, so each side starts from its
      // own copy.
      WriteWay posix_way = wanted, memory_way = wanted;
      HostHandle posix_handle, memory_handle;
      HandleKind posix_kind, memory_kind;
      uint16_t posix_code =
          PosixOpenToWrite(ShortText<>(name), nullptr, 0, posix_way, posix_handle, posix_kind);
      uint16_t memory_code =
          MemoryOpenToWrite(ShortText<>(name), nullptr, 0, memory_way, memory_handle, memory_kind);
      // Stops the test on a mismatch, since the side that failed would have no handle to write to.
      // When both fail with the same code, nothing was opened and the name is done.
      ASSERT_EQ(memory_code, posix_code) << name;
      if (posix_code != 0) continue;
      EXPECT_EQ(memory_way, posix_way) << name;
      EXPECT_EQ(memory_kind, posix_kind) << name;
      size_t posix_put = 0, memory_put = 0;
      EXPECT_EQ(HostWrite(posix_handle, text.data(), text.size(), posix_put), 0);
      EXPECT_EQ(memory_.Write(memory_handle, text.data(), text.size(), memory_put), 0);
      EXPECT_EQ(memory_put, posix_put);
      // The way used decides how the write ends, not the way wanted: "NUL" may be wanted whole and
      // still be written in place. A commit takes the handle and stands in for the close; anything
      // else is simply closed.
      if (posix_way == WriteWay::kWhole) {
        EXPECT_EQ(memory_flow_.Commit(memory_handle), CommitReplacement(posix_handle));
      } else {
        EXPECT_EQ(memory_.Close(memory_handle, Transfer::kWrite),
                  HostClose(posix_handle, Transfer::kWrite));
      }
      // Compared after every name, so that a difference is reported with the name that caused it.
      EXPECT_EQ(MemoryTree(), PosixTree()) << name;
    }
  }
  EXPECT_EQ(memory_.open_handles(), 0u);
}

// A replacement that is abandoned leaves the old file; one that is kept from
// replacing a source of the run is refused before anything is written.
TEST_F(ReplacementOnMemoryAndPosix, AbandonedAndRefusedReplacementsChangeNothing) {
  HostHandle posix_handle, memory_handle;
  HandleKind kind;
  HostName host;
  // The source is opened for reading only to obtain its identity, and stays open on both sides
  // while the replacements are refused.
  ASSERT_EQ(OpenByName("LIST.LST", posix_handle, kind), 0);
  ASSERT_EQ(ResolveOnMemory(memory_, "LIST.LST", host, NameUse::kRead), 0);
  ASSERT_EQ(memory_.Open(host, memory_handle, kind), 0);
  HostFileIdentity posix_source = HostIdentityOf(posix_handle);
  HostFileIdentity memory_source = memory_.IdentityOf(memory_handle);
  // The refusal rests on comparing identities, so the store has to know the one of its own file.
  EXPECT_TRUE(memory_source.known);
  // Two other spellings of LIST.LST, in lower case and with a drive letter: the source is
  // recognised by its identity and not by the text of its name.
  for (const char* name : {"list.lst", "D:LIST.LST"}) {
    WriteWay way = WriteWay::kWhole;
    HostHandle handle;
    EXPECT_EQ(MemoryOpenToWrite(name, &memory_source, 1, way, handle, kind), kAccessDenied);
    // Set again because the open before it may have changed the way.
    way = WriteWay::kWhole;
    EXPECT_EQ(PosixOpenToWrite(name, &posix_source, 1, way, handle, kind), kAccessDenied);
  }
  HostClose(posix_handle, Transfer::kRead);
  memory_.Close(memory_handle, Transfer::kRead);

  WriteWay posix_way = WriteWay::kWhole, memory_way = WriteWay::kWhole;
  // No sources are passed this time, so the replacement is allowed to start and can then be
  // abandoned.
  ASSERT_EQ(PosixOpenToWrite("DOCS\\DESCRIPT.ION", nullptr, 0, posix_way, posix_handle, kind), 0);
  ASSERT_EQ(MemoryOpenToWrite("DOCS\\DESCRIPT.ION", nullptr, 0, memory_way, memory_handle, kind),
            0);
  size_t put;
  HostWrite(posix_handle, "lost", 4, put);
  memory_.Write(memory_handle, "lost", 4, put);
  // Both sides close the handle first and abandon afterwards. CloseFile in the text file layer
  // abandons while the handle is still open, for hosts that remove the new file through that
  // handle.
  HostClose(posix_handle, Transfer::kWrite);
  AbandonReplacement();
  memory_.Close(memory_handle, Transfer::kWrite);
  memory_flow_.Abandon();
  // Equal listings also show that neither side left behind a new file that the other removed.
  EXPECT_EQ(MemoryTree(), PosixTree());
  EXPECT_EQ(memory_.open_handles(), 0u);
}

// A device is written in place even when it is wanted whole.
TEST_F(ReplacementOnMemoryAndPosix, TheConsoleIsWrittenInPlace) {
  HostHandle handle;
  HandleKind kind;
  WriteWay way = WriteWay::kWhole;
  // Only the memory store is asked, because on the POSIX host "CON" means the terminal, which a
  // test run need not have.
  ASSERT_EQ(MemoryOpenToWrite("CON", nullptr, 0, way, handle, kind), 0);
  EXPECT_EQ(kind, HandleKind::kDevice);
  EXPECT_EQ(way, WriteWay::kInPlace);
  size_t put = 0;
  // Four bytes: the escape character, "[", "2" and "J". The store collects what is written to its
  // console, so the test can read them back.
  EXPECT_EQ(memory_.Write(handle, "\x1b[2J", 4, put), 0);
  EXPECT_EQ(memory_.console(), "\x1b[2J");
  EXPECT_EQ(memory_.Close(handle, Transfer::kWrite), 0);
}

}  // namespace
