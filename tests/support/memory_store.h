// SPDX-License-Identifier: MIT
// A tree of directories, files and devices in memory, with the handles, the
// standard streams and the console, that answers the host's calls (host.h)
// for the fuzz targets and the unit tests: the phases run on it as on the
// POSIX host, without a system call, so that a fuzz target tries many
// thousands of trees a second. memory_host_calls.cc defines host.h's calls
// over the installed store; a build on it (korvenal_core_memory) is never
// the program. Being test support, it keeps its tree on the heap, and the
// class never ends the process: the calls do, through EndRun.
//
// It knows nothing of DOS names or of how the report is replaced: the names
// and the replacement above the host ask it what they ask any host, and it
// answers as the POSIX host answers over the same tree (tests/support/
// memory_store_conformance_test.cc holds the two to one table of calls).
// Where it deliberately differs:
// - There are no links, FIFOs, sockets or disks, no owners, permission bits
//   or attributes, and one user: nothing is refused for want of a right, and
//   nothing is carried over. A disk never fills and never fails; no call is
//   ever interrupted.
// - It has unnamed files: a new file beside another is created without a
//   name, which the replacement gives it before its rename.
// - A new file is held against another run's sweep while a handle has it
//   open, its claim among them: there are no locks, and a file that a
//   reader has open is held too.
// - The clock stands at 1970-01-01 00:00:00.
// - The standard input and output are pipes held in memory, never closed at
//   start, and nothing is a terminal. The console (the standard error) is
//   captured as the POSIX host writes it when it is no terminal: UTF-8 with
//   LF line ends, without colours.
// - /dev/tty always opens: reading it ends at once, and what is written to
//   it joins the captured console.
// - The break key is pressed only by a test (PressBreak).
// - A directory has no times to tell a change by, so its identity is never
//   told.
// - HostMapMemory takes its memory from the heap.
#ifndef KORVENAL_TESTS_SUPPORT_MEMORY_STORE_H_
#define KORVENAL_TESTS_SUPPORT_MEMORY_STORE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/host_names.h"

class MemoryStore {
 public:
  MemoryStore();

  // --- the tree and the streams, as a test sets them up and reads them -----
  // Paths are host paths: "/" separates, and a path without a leading "/"
  // starts at the current directory. Each call is false when the path does
  // not lead where it has to.

  // An empty tree that holds only /dev/null and /dev/tty, the root as the
  // current directory, every handle closed, nothing captured.
  void Clear();
  // Makes the directory and any missing ones on the way.
  bool MakeDirectory(std::string_view path);
  // Gives the file `bytes`: a new file, with the directories on the way, or
  // an existing one rewritten in place (its identity stays).
  bool WriteFile(std::string_view path, std::string_view bytes);
  // Removes a file, or a directory with everything in it.
  bool Remove(std::string_view path);
  // The content of the regular file at `path`.
  bool ReadFile(std::string_view path, std::string& bytes) const;
  // The names in the directory at `path`, in byte order.
  std::vector<std::string> Entries(std::string_view path) const;
  // Makes the existing directory at the absolute `path` the current one.
  bool ChangeDirectory(std::string_view path);

  void set_standard_input(std::string_view bytes);
  const std::string& standard_output() const { return standard_output_; }
  const std::string& console() const { return console_; }
  // Handles that the program has open, the standard streams not counted.
  size_t open_handles() const;
  void PressBreak() { break_pressed_ = true; }

  // --- files (host.h) ------------------------------------------------------
  uint16_t Open(HostName& name, HostHandle& handle, HandleKind& kind, uint64_t* size = nullptr,
                bool* not_there = nullptr);
  HostFileIdentity IdentityOf(HostHandle handle) const;
  // HostWaitToRead, but without ending anything: true when the break (a
  // test's PressBreak) is to end the wait and the run.
  bool WaitToRead(HostHandle handle);
  uint16_t Read(HostHandle handle, char* buffer, size_t size, size_t& got);
  uint16_t Write(HostHandle handle, const char* bytes, size_t size, size_t& put);
  uint16_t Close(HostHandle handle, Transfer direction);
  HostHandle StandardInput() const { return kStandardInput; }
  HostHandle StandardOutput() const { return kStandardOutput; }
  HandleKind KindOf(HostHandle handle) const;
  bool IsDirectory(const char* path) const;

  // --- writing a file (host.h): what the report's replacement asks --------
  // The directory a target holds is one of the store's held ones, by number.
  uint16_t LookAtWriteTarget(const HostName& name, HostWriteTarget& target);
  void LetGoOfWriteTarget(HostWriteTarget& target);
  uint16_t OpenInPlace(const HostWriteTarget& target, InPlaceOpen how, HostHandle& handle,
                       HandleKind& kind);
  void NameSeedParts(uint64_t& process, uint64_t& time);
  HostCreation CreateUnnamedBeside(HostWriteTarget& target, HostNewFile& file, uint16_t& failure);
  HostCreation CreateNamedBeside(HostWriteTarget& target, const char* name, HostNewFile& file,
                                 uint16_t& failure);
  bool ClaimNewFile(const HostWriteTarget& target, const char* name, HostNewFile& file);
  HostCreation CarryAttributes(const HostNewFile&, const HostWriteTarget&, uint16_t&) {
    return HostCreation::kCreated;
  }
  HostCreation ProbeCreateBeside(HostWriteTarget&, uint16_t&) { return HostCreation::kCreated; }
  bool DirectoryTakesNewFiles(const HostWriteTarget&) { return true; }
  uint16_t ProbeOpenInPlace(const HostWriteTarget&) { return 0; }
  uint16_t FlushNewFile(const HostNewFile&) { return 0; }
  HostCreation NameNewFile(const HostNewFile& file, const HostWriteTarget& target, const char* name,
                           uint16_t& failure);
  uint16_t CloseBeforeRename(HostNewFile& file, bool renaming);
  uint16_t RenameOver(HostNewFile& file, const HostWriteTarget& target, const char* name,
                      bool& busy, HostHandle& new_bytes);
  void RemoveNewFile(HostNewFile& file, const HostWriteTarget& target, const char* name);
  void DropClaim(HostNewFile& file);
  // A tree in memory has no mounts: a rename is never refused for one.
  uint16_t OverwriteWith(HostHandle, const HostWriteTarget&) { return kGeneralFailure; }
  uint16_t FlushDirectory(const HostWriteTarget&) { return 0; }
  bool LookAtEntry(const HostWriteTarget& target, HostListedEntry& entry);
  // A file that a handle holds open, a claim among them, is held.
  void RemoveUnheld(const HostWriteTarget& target, const HostListedEntry& entry);
  void HoldEndingSignals(HostSignalsHeld&) {}
  void ReleaseEndingSignals(const HostSignalsHeld&) {}

  // --- console and break key (host.h) --------------------------------------
  void ShowOnConsole(std::string_view text, uint8_t colour, LineEnd line_end);
  bool TakeBreak();
  // HostEndRunForBreak up to its EndRun: clears the break and shows "^C".
  void ShowBreakEnd();
  // ResetHostState: no break pressed, no directory held.
  void ResetState();

  // --- directories, as the lookup of names asks (host.h) --------------------
  bool EntryExists(const char* path) const;
  static bool LookUpDirectory(const char* path, LookupDirectory& directory);
  // One user owns everything.
  static bool MayUseEntry(const LookupDirectory&, const char*, const char*) { return true; }
  uint16_t ListDirectory(const char* path, const DirectoryReader& reader, NameFailure& why) const;

  // A directory, a file or a device of the tree. A file's node is what
  // POSIX calls its inode: open handles keep it after it is removed or
  // replaced.
  struct Node {
    enum class Kind : uint8_t { kDirectory, kFile, kNullDevice, kConsole };
    Kind kind = Kind::kDirectory;
    bool removed = false;  // no longer in the tree
    uint64_t inode = 0;
    std::string bytes;  // a file's
    // A directory's; an entry that was removed stays as nullptr.
    std::map<std::string, std::shared_ptr<Node>, std::less<>> entries;
  };

 private:
  static constexpr HostHandle kStandardInput = 0;
  static constexpr HostHandle kStandardOutput = 1;
  static constexpr HostHandle kFirstHandle = 3;

  struct OpenFile {
    bool open = false;
    Transfer direction = Transfer::kRead;
    std::shared_ptr<Node> node;
    size_t position = 0;
    bool cut_at_close = false;  // a file overwritten in place ends where its writes do
  };
  // What a walk along a host path met, as the POSIX calls would report it.
  enum class Lookup : uint8_t { kFound, kNoEntry, kNotADirectory, kTooLong };
  struct Walked {
    Lookup lookup = Lookup::kFound;
    std::shared_ptr<Node> node;
  };

  Walked Walk(std::string_view path) const;
  // The directory that holds `path` ("." for a bare name, "/" for an entry
  // of the root), and the entry's name in it ("" after a "/" at the end).
  static std::pair<std::string_view, std::string_view> Split(std::string_view path);
  // The same with a "/" at the end taken off first: the entry it names.
  static std::pair<std::string_view, std::string_view> SplitLast(std::string_view path);
  // The directory that a target holds, or nullptr when it holds none or it
  // has left the tree: nothing is created in a removed directory.
  Node* HeldDirectory(const HostWriteTarget& target) const;
  HostHandle AddHandle(OpenFile file);
  OpenFile* HandleAt(HostHandle handle);
  const OpenFile* HandleAt(HostHandle handle) const;
  std::shared_ptr<Node> NewFile();
  void Recycle(std::shared_ptr<Node> node);
  static uint16_t FailureOf(Lookup lookup);
  static uint16_t NoRoomForListing(NameFailure& why);
  static NameFailure NameFailureOf(Lookup lookup);

  std::shared_ptr<Node> root_;
  std::string current_directory_ = "/";
  std::vector<OpenFile> handles_;
  // The directories that write targets hold, by number; a slot let go of
  // is empty.
  std::vector<std::shared_ptr<Node>> held_directories_;
  uint64_t name_seed_ = 0;
  uint64_t next_inode_ = 1;
  std::vector<std::shared_ptr<Node>> spare_files_;
  mutable std::vector<const std::shared_ptr<Node>*> walk_scratch_;
  std::string standard_input_;
  size_t standard_input_read_ = 0;
  std::string standard_output_;
  std::string console_;
  bool break_pressed_ = false;
};

// The store that the host's calls answer from in a build on it.
MemoryStore& InstalledMemoryStore();

#endif  // KORVENAL_TESTS_SUPPORT_MEMORY_STORE_H_
