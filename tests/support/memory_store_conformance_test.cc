// SPDX-License-Identifier: MIT
// The memory store held against this machine's own host on one table of the
// host's calls (host.h): the same small tree, in memory and in a temporary
// directory, and each row's calls made on both, which must answer alike.
// The names looked up and the report written above either are their own
// floors' tests; this is only what the store is asked.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "host/host.h"
#include "host/host_names.h"
#include "support/memory_store.h"
#include "support/temp_dir.h"

namespace {

// The calls a row makes, on the one host or the other.
class Calls {
 public:
  virtual ~Calls() = default;
  // A return of 0 means opened. The two pointers are optional: OpenToRead passes a size and a null
  // not_there, OpenAGuess the reverse. The name is taken by non-const reference because the rows
  // read the reason for a refusal back from name.failure.
  virtual uint16_t Open(HostName& name, HostHandle& handle, HandleKind& kind, uint64_t* size,
                        bool* not_there) = 0;
  virtual HostFileIdentity IdentityOf(HostHandle handle) = 0;
  virtual uint16_t Read(HostHandle handle, char* buffer, size_t size, size_t& got) = 0;
  virtual uint16_t Write(HostHandle handle, const char* bytes, size_t size, size_t& put) = 0;
  // The direction says what the handle was opened for: the rows pass Transfer::kRead after reading
  // and Transfer::kWrite after OpenInPlace, even where nothing was written. A new file made beside
  // a target is closed with CloseBeforeRename instead.
  virtual uint16_t Close(HostHandle handle, Transfer direction) = 0;
  virtual HandleKind KindOf(HostHandle handle) = 0;
  virtual bool IsDirectory(const char* path) = 0;
  virtual bool EntryExists(const char* path) = 0;
  virtual uint16_t ListDirectory(const char* path, const DirectoryReader& reader,
                                 NameFailure& why) = 0;
  virtual uint16_t LookAtWriteTarget(const HostName& name, HostWriteTarget& target) = 0;
  // Several rows call this after a look that was refused as well as after one that succeeded, so
  // an implementation must accept a target that LookAtWriteTarget turned down.
  virtual void LetGoOfWriteTarget(HostWriteTarget& target) = 0;
  virtual uint16_t OpenInPlace(const HostWriteTarget& target, InPlaceOpen how, HostHandle& handle,
                               HandleKind& kind) = 0;
  virtual HostCreation ProbeCreateBeside(HostWriteTarget& target, uint16_t& failure) = 0;
  virtual bool DirectoryTakesNewFiles(const HostWriteTarget& target) = 0;
  // HostCreation::kNotHere is an answer of its own, apart from a failure: the rows take it to mean
  // that there are no unnamed files here and go on without one.
  virtual HostCreation CreateUnnamedBeside(HostWriteTarget& target, HostNewFile& file,
                                           uint16_t& failure) = 0;
  virtual HostCreation CreateNamedBeside(HostWriteTarget& target, const char* name,
                                         HostNewFile& file, uint16_t& failure) = 0;
  // Called while the new file is still open, after CreateNamedBeside and before CloseBeforeRename.
  // The claim outlives the close and ends with DropClaim.
  virtual bool ClaimNewFile(const HostWriteTarget& target, const char* name, HostNewFile& file) = 0;
  virtual HostCreation CarryAttributes(const HostNewFile& file, const HostWriteTarget& target,
                                       uint16_t& failure) = 0;
  virtual uint16_t FlushNewFile(const HostNewFile& file) = 0;
  virtual HostCreation NameNewFile(const HostNewFile& file, const HostWriteTarget& target,
                                   const char* name, uint16_t& failure) = 0;
  // The flag is true when RenameOver is to follow and false when the file is being given up.
  virtual uint16_t CloseBeforeRename(HostNewFile& file, bool renaming) = 0;
  virtual uint16_t RenameOver(HostNewFile& file, const HostWriteTarget& target, const char* name,
                              bool& busy, HostHandle& new_bytes) = 0;
  // The rows call this both with the new file still open and with it already closed, so an
  // implementation has to handle either state.
  virtual void RemoveNewFile(HostNewFile& file, const HostWriteTarget& target,
                             const char* name) = 0;
  virtual void DropClaim(HostNewFile& file) = 0;
  virtual bool LookAtEntry(const HostWriteTarget& target, HostListedEntry& entry) = 0;
  virtual void RemoveUnheld(const HostWriteTarget& target, const HostListedEntry& entry) = 0;
  // Not a host call: what another program does to the tree meanwhile.
  virtual bool RemoveEmptyDirectory(const std::string& path) = 0;
};

// This machine's host: the program's own calls.
class SystemCalls final : public Calls {
 public:
  uint16_t Open(HostName& name, HostHandle& handle, HandleKind& kind, uint64_t* size,
                bool* not_there) override {
    return HostOpen(name, handle, kind, size, not_there);
  }
  HostFileIdentity IdentityOf(HostHandle handle) override { return HostIdentityOf(handle); }
  uint16_t Read(HostHandle handle, char* buffer, size_t size, size_t& got) override {
    return HostRead(handle, buffer, size, got);
  }
  uint16_t Write(HostHandle handle, const char* bytes, size_t size, size_t& put) override {
    return HostWrite(handle, bytes, size, put);
  }
  uint16_t Close(HostHandle handle, Transfer direction) override {
    return HostClose(handle, direction);
  }
  HandleKind KindOf(HostHandle handle) override { return HostKindOf(handle); }
  bool IsDirectory(const char* path) override { return HostIsDirectory(path); }
  bool EntryExists(const char* path) override { return HostEntryExists(path); }
  uint16_t ListDirectory(const char* path, const DirectoryReader& reader,
                         NameFailure& why) override {
    return HostListDirectory(path, reader, why);
  }
  uint16_t LookAtWriteTarget(const HostName& name, HostWriteTarget& target) override {
    return HostLookAtWriteTarget(name, target);
  }
  void LetGoOfWriteTarget(HostWriteTarget& target) override { HostLetGoOfWriteTarget(target); }
  uint16_t OpenInPlace(const HostWriteTarget& target, InPlaceOpen how, HostHandle& handle,
                       HandleKind& kind) override {
    return HostOpenInPlace(target, how, handle, kind);
  }
  HostCreation ProbeCreateBeside(HostWriteTarget& target, uint16_t& failure) override {
    return HostProbeCreateBeside(target, failure);
  }
  bool DirectoryTakesNewFiles(const HostWriteTarget& target) override {
    return HostDirectoryTakesNewFiles(target);
  }
  HostCreation CreateUnnamedBeside(HostWriteTarget& target, HostNewFile& file,
                                   uint16_t& failure) override {
    return HostCreateUnnamedBeside(target, file, failure);
  }
  HostCreation CreateNamedBeside(HostWriteTarget& target, const char* name, HostNewFile& file,
                                 uint16_t& failure) override {
    return HostCreateNamedBeside(target, name, file, failure);
  }
  bool ClaimNewFile(const HostWriteTarget& target, const char* name, HostNewFile& file) override {
    return HostClaimNewFile(target, name, file);
  }
  HostCreation CarryAttributes(const HostNewFile& file, const HostWriteTarget& target,
                               uint16_t& failure) override {
    return HostCarryAttributes(file, target, failure);
  }
  uint16_t FlushNewFile(const HostNewFile& file) override { return HostFlushNewFile(file); }
  HostCreation NameNewFile(const HostNewFile& file, const HostWriteTarget& target, const char* name,
                           uint16_t& failure) override {
    return HostNameNewFile(file, target, name, failure);
  }
  uint16_t CloseBeforeRename(HostNewFile& file, bool renaming) override {
    return HostCloseBeforeRename(file, renaming);
  }
  uint16_t RenameOver(HostNewFile& file, const HostWriteTarget& target, const char* name,
                      bool& busy, HostHandle& new_bytes) override {
    return HostRenameOver(file, target, name, busy, new_bytes);
  }
  void RemoveNewFile(HostNewFile& file, const HostWriteTarget& target, const char* name) override {
    HostRemoveNewFile(file, target, name);
  }
  void DropClaim(HostNewFile& file) override { HostDropClaim(file); }
  bool LookAtEntry(const HostWriteTarget& target, HostListedEntry& entry) override {
    return HostLookAtEntry(target, entry);
  }
  void RemoveUnheld(const HostWriteTarget& target, const HostListedEntry& entry) override {
    HostRemoveUnheld(target, entry);
  }
  // The error_code overload reports trouble by returning false instead of throwing. A directory
  // that still has entries is not removed, and a path that does not exist also gives false.
  bool RemoveEmptyDirectory(const std::string& path) override {
    std::error_code error;
    return std::filesystem::remove(path, error);
  }
};

// The same calls asked of a store.
class StoreCalls final : public Calls {
 public:
  // The store is kept by reference, so it must outlive this object. What a row changes stays in
  // the caller's store, where the test looks at it afterwards.
  explicit StoreCalls(MemoryStore& store) : store_(store) {}

  uint16_t Open(HostName& name, HostHandle& handle, HandleKind& kind, uint64_t* size,
                bool* not_there) override {
    return store_.Open(name, handle, kind, size, not_there);
  }
  HostFileIdentity IdentityOf(HostHandle handle) override { return store_.IdentityOf(handle); }
  uint16_t Read(HostHandle handle, char* buffer, size_t size, size_t& got) override {
    return store_.Read(handle, buffer, size, got);
  }
  uint16_t Write(HostHandle handle, const char* bytes, size_t size, size_t& put) override {
    return store_.Write(handle, bytes, size, put);
  }
  uint16_t Close(HostHandle handle, Transfer direction) override {
    return store_.Close(handle, direction);
  }
  HandleKind KindOf(HostHandle handle) override { return store_.KindOf(handle); }
  bool IsDirectory(const char* path) override { return store_.IsDirectory(path); }
  bool EntryExists(const char* path) override { return store_.EntryExists(path); }
  uint16_t ListDirectory(const char* path, const DirectoryReader& reader,
                         NameFailure& why) override {
    return store_.ListDirectory(path, reader, why);
  }
  uint16_t LookAtWriteTarget(const HostName& name, HostWriteTarget& target) override {
    return store_.LookAtWriteTarget(name, target);
  }
  void LetGoOfWriteTarget(HostWriteTarget& target) override { store_.LetGoOfWriteTarget(target); }
  uint16_t OpenInPlace(const HostWriteTarget& target, InPlaceOpen how, HostHandle& handle,
                       HandleKind& kind) override {
    return store_.OpenInPlace(target, how, handle, kind);
  }
  HostCreation ProbeCreateBeside(HostWriteTarget& target, uint16_t& failure) override {
    return store_.ProbeCreateBeside(target, failure);
  }
  bool DirectoryTakesNewFiles(const HostWriteTarget& target) override {
    return store_.DirectoryTakesNewFiles(target);
  }
  HostCreation CreateUnnamedBeside(HostWriteTarget& target, HostNewFile& file,
                                   uint16_t& failure) override {
    return store_.CreateUnnamedBeside(target, file, failure);
  }
  HostCreation CreateNamedBeside(HostWriteTarget& target, const char* name, HostNewFile& file,
                                 uint16_t& failure) override {
    return store_.CreateNamedBeside(target, name, file, failure);
  }
  bool ClaimNewFile(const HostWriteTarget& target, const char* name, HostNewFile& file) override {
    return store_.ClaimNewFile(target, name, file);
  }
  HostCreation CarryAttributes(const HostNewFile& file, const HostWriteTarget& target,
                               uint16_t& failure) override {
    return store_.CarryAttributes(file, target, failure);
  }
  uint16_t FlushNewFile(const HostNewFile& file) override { return store_.FlushNewFile(file); }
  HostCreation NameNewFile(const HostNewFile& file, const HostWriteTarget& target, const char* name,
                           uint16_t& failure) override {
    return store_.NameNewFile(file, target, name, failure);
  }
  uint16_t CloseBeforeRename(HostNewFile& file, bool renaming) override {
    return store_.CloseBeforeRename(file, renaming);
  }
  uint16_t RenameOver(HostNewFile& file, const HostWriteTarget& target, const char* name,
                      bool& busy, HostHandle& new_bytes) override {
    return store_.RenameOver(file, target, name, busy, new_bytes);
  }
  void RemoveNewFile(HostNewFile& file, const HostWriteTarget& target, const char* name) override {
    store_.RemoveNewFile(file, target, name);
  }
  void DropClaim(HostNewFile& file) override { store_.DropClaim(file); }
  bool LookAtEntry(const HostWriteTarget& target, HostListedEntry& entry) override {
    return store_.LookAtEntry(target, entry);
  }
  void RemoveUnheld(const HostWriteTarget& target, const HostListedEntry& entry) override {
    store_.RemoveUnheld(target, entry);
  }
  // The emptiness is asked for first, to keep the rule that the system's remove has for
  // directories: one with entries in it stays and the answer is false.
  bool RemoveEmptyDirectory(const std::string& path) override {
    return store_.Entries(path).empty() && store_.Remove(path);
  }

 private:
  MemoryStore& store_;
};

// What a row writes down of its calls' answers, to be compared whole.
class Transcript {
 public:
  // The calls are held by reference and must outlive the transcript. The root is the same
  // directory path for both hosts, so that a row names the same absolute paths on either.
  Transcript(Calls& calls, std::string root) : calls_(calls), root_(std::move(root)) {}

  Calls& calls() { return calls_; }
  // The host path of `relative` in the tree; "/" and what follows it as
  // they are.
  HostName Name(std::string_view relative, bool device = false) const {
    // With a root of "/tmp/t", "dir/" becomes "/tmp/t/dir/", its closing slash kept because rows
    // test that form, while "/dev/null" stays "/dev/null".
    std::string path =
        relative.starts_with('/') ? std::string(relative) : root_ + "/" + std::string(relative);
    HostName name{};
    // The extra byte takes the terminating null along, so that name.path can be handed on as a C
    // string.
    std::memcpy(name.path, path.c_str(), path.size() + 1);
    // Says that the caller means a device. The rows look at /dev/null with and without it, and
    // expect a refusal when it is false.
    name.device = device;
    name.resolved = true;
    return name;
  }
  // Writes one line from its parts, left to right. The parts are bound by reference, so in a call
  // such as Note("write ", Write(..., put), " put ", put) the value of put is read after Write has
  // set it. Taking them by value would leave that to the unspecified order in which arguments are
  // evaluated. For the same reason, two calls that must happen in order do not belong in one Note.
  template <typename... Parts>
  void Note(const Parts&... parts) {
    ((text_ += ToText(parts)), ...);
    // The newline ends each note, and some of the expected texts in kRows include it to pin where
    // a line stops.
    text_ += '\n';
  }
  const std::string& text() const { return text_; }

  // Opens `relative` to read and notes the answer; the handle, or -1.
  HostHandle OpenToRead(std::string_view relative, bool device = false) {
    HostName name = Name(relative, device);
    HostHandle handle = -1;
    HandleKind kind = HandleKind::kOther;
    // No file in the tree is 99 bytes long, so a size that a host leaves unset shows up as 99 in
    // the transcript.
    uint64_t size = 99;
    uint16_t code = calls_.Open(name, handle, kind, &size, nullptr);
    Note("open ", relative, " = ", code, " why ", name.failure);
    // After a refusal there is no handle to close, and the kind and size are not noted. Callers
    // test for a negative handle before going on.
    if (code != 0) return -1;
    // The kind is noted twice, as Open gave it and as KindOf tells it from the handle alone, so a
    // host whose two answers differ is seen.
    Note("  kind ", kind, " size ", size, " kind of handle ", calls_.KindOf(handle));
    return handle;
  }
  // Reads `handle` to its end in pieces of 5 bytes, noting each piece, and
  // closes it.
  void ReadToEndAndClose(HostHandle handle) {
    // Collects the pieces in brackets, so that where the reads broke is compared as well as the
    // bytes. The 12 bytes "hello, world" give [hello][, wor][ld][], the last empty piece being the
    // read that found the end.
    std::string pieces;
    char piece[5];
    // The 1 only lets the loop start; from then on got is what the last read returned, and 0 ends
    // it after the empty piece is noted.
    for (size_t got = 1; got != 0;) {
      // A failed read ends the loop but not the method: the handle is still closed below, and the
      // pieces read before the failure are still noted.
      if (uint16_t code = calls_.Read(handle, piece, sizeof piece, got)) {
        Note("  read failed ", code);
        break;
      }
      // The length is given because the bytes in the buffer have no terminating null, and a short
      // read leaves older bytes behind them.
      pieces += "[" + std::string(piece, got) + "]";
    }
    Note("  read ", pieces, " close ", calls_.Close(handle, Transfer::kRead));
  }
  void ReadWhole(std::string_view relative) {
    HostHandle handle = OpenToRead(relative);
    if (handle >= 0) ReadToEndAndClose(handle);
  }
  // Looks at `relative` as a write target, noting what the host saw.
  uint16_t LookAt(std::string_view relative, HostWriteTarget& target, bool device = false) {
    uint16_t code = calls_.LookAtWriteTarget(Name(relative, device), target);
    Note("look at ", relative, " = ", code);
    // What the host saw is told only of a target it did not refuse, and its
    // identity only of a regular file.
    if (code == 0) {
      // Tested before the identity is read, so that for a target of another kind the note says no,
      // whatever its identity field holds.
      bool regular = target.kind == HostWriteTarget::Kind::kRegular;
      Note("  kind ", target.kind, " links ", target.links, " mount ", target.mount_point,
           " known ", regular && target.identity.known, " entry ", target.entry);
    }
    return code;
  }
  // The entries of a target's directory that may be new files left beside
  // another (those whose names start with "."), in byte order.
  std::string DotEntries(const HostWriteTarget& target) {
    // The reader's callbacks capture nothing, so they reach the list through this static pointer,
    // which a lambda may use without capturing it. It is set again on each call before the listing
    // starts, since the vector it last pointed at is gone by then. Two listings through this
    // method must not overlap.
    static std::vector<std::string>* names;
    std::vector<std::string> dotted;
    names = &dotted;
    std::string directory = target.path.path;
    // Cuts the last component with its slash, so "/tmp/t/dir/inner" gives "/tmp/t/dir". A path
    // without a slash is cut to nothing and becomes "." below, the directory it is relative to.
    directory.erase(directory.find_last_of('/') == std::string::npos
                        ? 0
                        : directory.find_last_of('/'));
    if (directory.empty()) directory = ".";
    DirectoryReader reader{[](const HostDirectoryIdentity*) { return true; },
                           [](std::string_view name) {
                             // The length test drops "." and the comparison drops "..", which
                             // leaves names such as ".new" and ".held".
                             if (name.size() > 1 && name[0] == '.' && name != "..") {
                               names->emplace_back(name);
                             }
                             return true;
                           }};
    // Neither this reason nor the code of the listing is noted here; List is the method that
    // records them.
    NameFailure why = NameFailure::kNone;
    calls_.ListDirectory(directory.c_str(), reader, why);
    // The order in which a directory gives its entries is the host's own affair. Without sorting,
    // two hosts with the same entries could give different texts.
    std::sort(dotted.begin(), dotted.end());
    std::string listed;
    // A space follows every name, the last one too. The expected texts in kRows count on it, as in
    // ".held \n".
    for (const std::string& name : dotted) listed += name + " ";
    return listed;
  }
  // The names in the directory at `relative`, as HostListDirectory gives
  // them, in byte order.
  void List(std::string_view relative) {
    // The same static pointer as in DotEntries, but a separate one. Here nothing is filtered, so
    // "." and ".." are part of the answer: "dir" must list as ". .. inner".
    static std::vector<std::string>* names;
    std::vector<std::string> listed;
    names = &listed;
    NameFailure why = NameFailure::kNone;
    DirectoryReader reader{[](const HostDirectoryIdentity*) { return true; },
                           [](std::string_view name) {
                             names->emplace_back(name);
                             return true;
                           }};
    // The temporary name lives until the end of this statement, which keeps its path valid for the
    // whole listing.
    uint16_t code = calls_.ListDirectory(Name(relative).path, reader, why);
    std::sort(listed.begin(), listed.end());
    std::string all;
    for (const std::string& name : listed) all += name + " ";
    Note("list ", relative, " = ", code, " why ", why, " entries ", all);
  }

 private:
  static std::string ToText(const std::string& text) { return text; }
  static std::string ToText(std::string_view text) { return std::string(text); }
  // Takes string literals as well. An array of characters fits both this and the template below
  // equally, and the plain function wins; the template could not turn a pointer into a number.
  static std::string ToText(const char* text) { return text; }
  // Needed as an overload of its own: the template would write a bool as 1 or 0, which reads like
  // a code or a count.
  static std::string ToText(bool value) { return value ? "yes" : "no"; }
  template <typename Number>
  static std::string ToText(Number number) {
    // std::to_string has no form for a scoped enum, so an enum is written as its underlying
    // number. That is why the expected texts hold parts like "kind 0" and "why 0", and why
    // renumbering an enum can change them.
    if constexpr (std::is_enum_v<Number>) {
      return std::to_string(static_cast<int>(number));
    } else {
      return std::to_string(number);
    }
  }

  Calls& calls_;
  std::string root_;
  std::string text_;
};

// The tree each row starts from, below its directory.
struct Entry {
  // Relative to the tree's directory; SetUp joins it to the temporary directory's path for both
  // hosts.
  const char* path;
  const char* bytes;  // nullptr for a directory
};
// SetUp makes the entries in this order, so a directory must stand before what is inside it, as
// "dir" does before "dir/inner". The file starting with a dot is for the sweep row, and it also
// appears in the dot entries of the other rows that create files beside "file".
const Entry kTree[] = {
    {"file", "hello, world"},
    {"dir", nullptr},
    {"dir/inner", "x"},
    {"empty", nullptr},
    {".korvenal-new-left", "left by a killed run"},
};

// Besides the two plain files, this tries a missing name, a missing directory on the way, a file
// used as a directory, and a directory with and without a closing slash. The device comes last:
// its read ends at once, giving "read [] close 0", the text by which the row is known to have
// finished.
void OpenToRead(Transcript& t) {
  t.ReadWhole("file");
  t.ReadWhole("dir/inner");
  t.ReadWhole("missing");
  t.ReadWhole("nodir/file");
  t.ReadWhole("file/below");
  t.ReadWhole("dir");
  t.ReadWhole("dir/");
  t.ReadWhole("/dev/null");  // not designated by its name: refused
  HostHandle null = t.OpenToRead("/dev/null", true);
  if (null >= 0) t.ReadToEndAndClose(null);
}

// Asks Open whether a failure means that nothing is there, and passes no size pointer, so the null
// case is covered too. The file that exists comes last, and reading it gives the text the row is
// expected to reach.
void OpenAGuess(Transcript& t) {
  for (const char* guess : {"missing", "nodir/file", "file"}) {
    HostName name = t.Name(guess);
    HostHandle handle = -1;
    HandleKind kind;
    bool not_there = false;
    uint16_t code = t.calls().Open(name, handle, kind, nullptr, &not_there);
    t.Note("guess ", guess, " = ", code, " not there ", not_there, " why ", name.failure);
    if (code == 0) t.ReadToEndAndClose(handle);
  }
}

// Holds four handles open at once, two of them on one file, since identities are compared between
// open handles.
void IdentityOfHandles(Transcript& t) {
  HostHandle first = t.OpenToRead("file");
  HostHandle again = t.OpenToRead("file");
  HostHandle other = t.OpenToRead("dir/inner");
  HostHandle null = t.OpenToRead("/dev/null", true);
  // Without all four there is nothing to compare. The line "two files no" is then missing from the
  // transcript, and the row fails for not having reached it.
  if (first < 0 || again < 0 || other < 0 || null < 0) return;
  Calls& calls = t.calls();
  t.Note("known ", calls.IdentityOf(first).known, " ", calls.IdentityOf(null).known);
  t.Note("same file twice ", SameHostFile(calls.IdentityOf(first), calls.IdentityOf(again)));
  t.Note("two files ", SameHostFile(calls.IdentityOf(first), calls.IdentityOf(other)));
  t.Note("the device ", SameHostFile(calls.IdentityOf(null), calls.IdentityOf(null)));
  for (HostHandle handle : {first, again, other, null}) {
    t.Note("close ", calls.Close(handle, Transfer::kRead));
  }
}

// Asks both questions of each path, because they part ways: "file" is an entry but no directory.
// "file/below" is neither and comes last, where its line shows that the row got to its end.
void LookAtPaths(Transcript& t) {
  for (const char* path : {"file", "dir", "dir/", "missing", "nodir/file", "file/below"}) {
    t.Note(path, ": directory ", t.calls().IsDirectory(t.Name(path).path), " entry ",
           t.calls().EntryExists(t.Name(path).path));
  }
}

// Two directories, one of them empty, then a file and a missing name, which cannot be listed and
// are noted with their code and reason.
void ListDirectories(Transcript& t) {
  t.List("dir");
  t.List("empty");
  t.List("file");
  t.List("missing");
}

void LookAtWriteTargets(Transcript& t) {
  // Kept open through the loop, so that the identity found by looking at a path can be held
  // against the identity of a handle on the same file.
  HostHandle open = t.OpenToRead("file");
  for (const char* path : {"file", "missing", "dir", "dir/", "nodir/file", "file/below"}) {
    HostWriteTarget target;
    // The order of the tests matters: the identity means something only when the look succeeded,
    // and IdentityOf may be asked only of a handle that was opened.
    if (t.LookAt(path, target) == 0 && open >= 0 && target.identity.known) {
      t.Note("  the file opened to read ",
             SameHostFile(target.identity, t.calls().IdentityOf(open)));
    }
    // Done for refused targets too, so both hosts are asked to let go of those as well.
    t.calls().LetGoOfWriteTarget(target);
  }
  HostWriteTarget device;
  t.LookAt("/dev/null", device, true);
  t.calls().LetGoOfWriteTarget(device);
  if (open >= 0) t.calls().Close(open, Transfer::kRead);
}

// Written where it is, a new file and an old one, and read back.
void WriteInPlace(Transcript& t) {
  // A name not there yet, a file with old bytes, and a device. "file" shrinks from 12 bytes to the
  // 3 of "abc", so the expected "size 3" on reading it back shows that the old bytes were cut.
  for (const char* path : {"new", "file", "/dev/null"}) {
    HostWriteTarget target;
    // A leading slash marks the one path outside the tree, the device.
    bool device = path[0] == '/';
    if (t.LookAt(path, target, device) == 0) {
      HostHandle handle = -1;
      HandleKind kind;
      uint16_t code = t.calls().OpenInPlace(target, InPlaceOpen::kTruncating, handle, kind);
      t.Note("  open in place ", code, " kind ", kind);
      // Checks that the handle is on the very file that was looked at before, which is asked only
      // where the target was a regular file.
      if (code == 0 && target.kind == HostWriteTarget::Kind::kRegular) {
        t.Note("  the file looked at ",
               SameHostFile(target.identity, t.calls().IdentityOf(handle)));
      }
      if (code == 0) {
        size_t put = 0;
        t.Note("  write ", t.calls().Write(handle, "abc", 3, put), " put ", put);
        t.Note("  close ", t.calls().Close(handle, Transfer::kWrite));
      }
    }
    t.calls().LetGoOfWriteTarget(target);
    // The device is left out: ReadWhole does not name it as a device, so it would be refused, and
    // it keeps no bytes to read back.
    if (!device) t.ReadWhole(path);
  }
}

// Opened in place over the old bytes: kept while the new ones are written,
// and cut where they end at the close; or only looked at, and kept whole.
void OverwriteInPlace(Transcript& t) {
  // The order counts, for the second pass starts from what the first left. Overwriting turns
  // "hello, world" into "abc" once closed, and the pass that only looks must find "abc" and leave
  // it.
  for (InPlaceOpen how : {InPlaceOpen::kOverwriting, InPlaceOpen::kLooking}) {
    HostWriteTarget target;
    if (t.LookAt("file", target) == 0) {
      HostHandle handle = -1;
      HandleKind kind;
      uint16_t code = t.calls().OpenInPlace(target, how, handle, kind);
      t.Note("  open in place ", code, " as ", how, " kind ", kind);
      if (code == 0) {
        size_t put = 0;
        if (how == InPlaceOpen::kOverwriting) {
          t.Note("  write ", t.calls().Write(handle, "abc", 3, put), " put ", put);
        }
        // Read through a second handle while the first is still open. After overwriting, the old
        // tail is still there: "abc" over "hello, world" reads [abclo][, wor][ld][]. The cut to 3
        // bytes comes with the close, and the read at the end of the loop shows it.
        t.ReadWhole("file");
        t.Note("  close ", t.calls().Close(handle, Transfer::kWrite));
      }
    }
    t.calls().LetGoOfWriteTarget(target);
    t.ReadWhole("file");
  }
}

// Probed, then created beside under a name, written, flushed, claimed, given
// the old file's attributes and renamed over it; a name that is taken.
void CreateBesideAndRenameOver(Transcript& t) {
  HostWriteTarget target;
  if (t.LookAt("file", target) != 0) return;
  Calls& calls = t.calls();
  uint16_t failure = 0;
  // Probed before anything is created. The dot entries noted further on would also show a file
  // that the probe left behind.
  HostCreation probed = calls.ProbeCreateBeside(target, failure);
  t.Note("probe ", probed, " takes new files ", calls.DirectoryTakesNewFiles(target));
  // For the attempt under the name "dir", which is already a directory. Its answer and failure are
  // compared, and the read of "dir/inner" at the end shows that the directory came through
  // unharmed.
  HostNewFile taken;
  failure = 0;
  HostCreation over_a_directory = calls.CreateNamedBeside(target, "dir", taken, failure);
  t.Note("create beside as dir ", over_a_directory, " ", failure);
  HostNewFile file;
  // Cleared before the next call, so that a failure left over from the name that was taken is not
  // noted against this creation.
  failure = 0;
  HostCreation created = calls.CreateNamedBeside(target, ".new", file, failure);
  std::string listed = t.DotEntries(target);
  t.Note("create beside ", created, " ", failure, " dot entries ", listed);
  if (created == HostCreation::kCreated) {
    size_t put = 0;
    uint16_t written = calls.Write(file.handle, "new bytes", 9, put);
    t.Note("write ", written, " put ", put, " flush ", calls.FlushNewFile(file));
    // A statement of its own, so that the claim surely comes before CarryAttributes. As two
    // arguments of one Note, the calls could run in either order.
    bool claimed = calls.ClaimNewFile(target, ".new", file);
    t.Note("claim ", claimed, " carry ", calls.CarryAttributes(file, target, failure));
    // The file must be written, flushed and given its attributes by now, because the handle those
    // calls use is closed here; RenameOver then works by name.
    t.Note("close before rename ", calls.CloseBeforeRename(file, true));
    bool busy = false;
    HostHandle new_bytes = -1;
    uint16_t renamed = calls.RenameOver(file, target, ".new", busy, new_bytes);
    t.Note("rename over ", renamed, " busy ", busy);
    // After the rename, not before: until then the claim is what keeps a sweep from taking the
    // file away under its temporary name.
    calls.DropClaim(file);
    t.Note("dot entries ", t.DotEntries(target));
  }
  calls.LetGoOfWriteTarget(target);
  t.ReadWhole("file");
  // Shows that nothing besides "file" changed; "dir" was the name tried above.
  t.ReadWhole("dir/inner");
}

// Created without a name, named and renamed over the old file; where the
// host has no unnamed files the row says so.
void CreateUnnamedAndName(Transcript& t) {
  HostWriteTarget target;
  if (t.LookAt("dir/inner", target) != 0) return;
  Calls& calls = t.calls();
  HostNewFile file;
  uint16_t failure = 0;
  HostCreation created = calls.CreateUnnamedBeside(target, file, failure);
  if (created == HostCreation::kNotHere) {
    t.Note("no unnamed files here");
    calls.LetGoOfWriteTarget(target);
    return;
  }
  // Listed before the file is given a name. Its directory has no dot entries in the starting tree,
  // so a name showing up here would be the new file's own.
  std::string listed = t.DotEntries(target);
  t.Note("create unnamed ", created, " dot entries ", listed);
  if (created == HostCreation::kCreated) {
    size_t put = 0;
    uint16_t written = calls.Write(file.handle, "unnamed", 7, put);
    t.Note("write ", written, " put ", put);
    HostCreation named = calls.NameNewFile(file, target, ".named", failure);
    t.Note("name ", named, " dot entries ", t.DotEntries(target));
    // The same name a second time, when it is already there. The row asks only that both hosts
    // answer this alike, and goes on with the first name.
    t.Note("name again ", calls.NameNewFile(file, target, ".named", failure));
    t.Note("close before rename ", calls.CloseBeforeRename(file, true));
    bool busy = false;
    HostHandle new_bytes = -1;
    t.Note("rename over ", calls.RenameOver(file, target, ".named", busy, new_bytes));
    // No claim was taken by name in this row; dropping it is asked for all the same, as at the end
    // of the other rows that rename.
    calls.DropClaim(file);
  }
  calls.LetGoOfWriteTarget(target);
  t.ReadWhole("dir/inner");
}

// A new file given up is removed, open or closed, and the old file stays.
void RemoveTheNewFile(Transcript& t) {
  HostWriteTarget target;
  if (t.LookAt("file", target) != 0) return;
  Calls& calls = t.calls();
  // Both passes use the same target and the same name, so the second creation also depends on the
  // first file really being gone.
  for (bool close_first : {false, true}) {
    HostNewFile file;
    uint16_t failure = 0;
    HostCreation created = calls.CreateNamedBeside(target, ".given-up", file, failure);
    std::string listed = t.DotEntries(target);
    t.Note("create ", created, " dot entries ", listed);
    if (created != HostCreation::kCreated) continue;
    // False, because no rename follows: the file is closed only to be removed.
    if (close_first) t.Note("close ", calls.CloseBeforeRename(file, false));
    calls.RemoveNewFile(file, target, ".given-up");
    // Closes the file if the removal left it open. In the second pass it was closed above, and
    // file.open keeps it from being closed twice.
    if (file.open) t.Note("close ", calls.CloseBeforeRename(file, false));
    calls.DropClaim(file);
    // Only the leftover from the starting tree may remain here, which is the text the row is
    // expected to reach.
    t.Note("removed: dot entries ", t.DotEntries(target));
  }
  calls.LetGoOfWriteTarget(target);
  t.ReadWhole("file");
}

// The sweep's calls: what a killed run left is looked at and removed; what
// a live run holds, from its creation to its rename, is left.
void SweepWhatNobodyHolds(Transcript& t) {
  HostWriteTarget target;
  if (t.LookAt("file", target) != 0) return;
  Calls& calls = t.calls();
  HostNewFile held;
  uint16_t failure = 0;
  HostCreation created = calls.CreateNamedBeside(target, ".held", held, failure);
  // The claim is what the rest of the row turns on: the file is swept at three points, while open
  // and claimed, while closed and claimed, and after the claim is dropped.
  t.Note("create ", created, " claim ", calls.ClaimNewFile(target, ".held", held));
  t.Note("dot entries ", t.DotEntries(target));
  // Looks at one name and, if something is there, asks for its removal. RemoveUnheld returns
  // nothing, so whether it removed the file shows only in the dot entries noted afterwards.
  auto sweep = [&](const char* name) {
    HostListedEntry entry;
    // The name is the caller's to fill in before the look; the names used here are short literals.
    std::strcpy(entry.name, name);
    bool there = calls.LookAtEntry(target, entry);
    t.Note("look at ", name, " ", there, " plain ", entry.plain_file, " this user's ",
           entry.this_users, " links ", entry.links);
    if (there) calls.RemoveUnheld(target, entry);
  };
  sweep(".korvenal-new-left");
  sweep(".held");
  sweep(".missing");
  t.Note("swept: dot entries ", t.DotEntries(target));
  // Closing the file must not end the claim. After the next sweep the listing is expected to be
  // ".held " alone, the leftover having gone in the first round.
  t.Note("close before rename ", calls.CloseBeforeRename(held, true));
  sweep(".held");
  t.Note("still claimed: dot entries ", t.DotEntries(target));
  // From here on nobody holds the file, so the last sweep asks about the same name with the one
  // difference that matters.
  calls.DropClaim(held);
  sweep(".held");
  t.Note("claim dropped: dot entries ", t.DotEntries(target));
  calls.LetGoOfWriteTarget(target);
}

// A directory that a target holds is removed before anything is created in
// it: nothing new may appear there, nor anywhere else.
void HeldDirectoryRemoved(Transcript& t) {
  HostWriteTarget target;
  // The file need not exist for the look to succeed, but its directory must. The look leaves the
  // target with that directory, which is then removed.
  if (t.LookAt("empty/report", target) != 0) return;
  Calls& calls = t.calls();
  t.Note("removed ", calls.RemoveEmptyDirectory(t.Name("empty").path));
  HostHandle handle = -1;
  HandleKind kind;
  uint16_t opened = calls.OpenInPlace(target, InPlaceOpen::kTruncating, handle, kind);
  t.Note("open in place ", opened);
  // Should a host open a file after all, it is closed, so that the wrong answer is told by the
  // transcript and not by a handle left open as well.
  if (opened == 0) calls.Close(handle, Transfer::kWrite);
  HostNewFile named;
  uint16_t failure = 0;
  HostCreation created = calls.CreateNamedBeside(target, ".new", named, failure);
  t.Note("create beside ", created, " ", failure);
  if (created == HostCreation::kCreated) calls.CloseBeforeRename(named, false);
  HostNewFile unnamed;
  // Cleared again, so that the failure of the named creation is not noted for this one.
  failure = 0;
  created = calls.CreateUnnamedBeside(target, unnamed, failure);
  // Without unnamed files, the creation under a name above is the answer.
  if (created != HostCreation::kNotHere) t.Note("create unnamed ", created, " ", failure);
  if (created == HostCreation::kCreated) calls.CloseBeforeRename(unnamed, false);
  // Let go before the same variable is filled by another look. That second look finds the
  // directory gone from the start, unlike the first, and its answer is noted whatever it is.
  calls.LetGoOfWriteTarget(target);
  t.LookAt("empty/report", target);
  calls.LetGoOfWriteTarget(target);
}

struct Row {
  // Also the source of the test's name, made from its letters and digits, so two rows must differ
  // in more than spaces and punctuation.
  const char* what;
  // Run twice, once for each host, with nothing but the transcript to work through. What it does
  // must not depend on which host that is, except through the answers it gets.
  void (*calls)(Transcript&);
  // What this machine's host must answer for the row to have reached its
  // end: a row that failed early on both hosts would match for nothing.
  const char* reached;
};

// The expected texts are matched as they stand against what Note wrote, so changing a label, a
// space or an enum's number in a row means changing it here too. They hold for the system's
// transcript; the store is then compared with that one whole.
const Row kRows[] = {
    {"open to read, read in short pieces", OpenToRead, "read [] close 0"},
    {"open a guess at a name", OpenAGuess, "read [hello][, wor][ld][] close 0"},
    {"the identity of a handle", IdentityOfHandles, "two files no"},
    {"a directory, an entry", LookAtPaths, "file/below: directory no entry no"},
    {"list a directory", ListDirectories, "list dir = 0 why 0 entries . .. inner"},
    {"look at a write target", LookAtWriteTargets, "the file opened to read yes"},
    {"write in place", WriteInPlace, "open file = 0 why 0\n  kind 0 size 3"},
    {"overwrite in place, or only look", OverwriteInPlace, "read [abclo][, wor][ld][] close 0"},
    {"create beside, carry, rename over", CreateBesideAndRenameOver,
     "read [new b][ytes][] close 0"},
    {"create unnamed, name, rename over", CreateUnnamedAndName, "read [unnam][ed][] close 0"},
    {"remove the new file", RemoveTheNewFile, "removed: dot entries .korvenal-new-left \n"},
    {"the sweep's calls", SweepWhatNobodyHolds, "still claimed: dot entries .held \n"},
    {"a held directory removed", HeldDirectoryRemoved, "open in place 2\ncreate beside 4 2\n"},
};

class MemoryStoreConformance : public ::testing::TestWithParam<Row> {
 protected:
  // Builds the same tree twice, on disk and in the store. A fatal failure here keeps the test body
  // from running on a half-made tree.
  void SetUp() override {
    // The store gets a directory at the temporary directory's own path, so one absolute path
    // serves for both hosts and the transcripts need no translating.
    ASSERT_TRUE(store_.MakeDirectory(dir_.path()));
    for (const Entry& entry : kTree) {
      if (entry.bytes == nullptr) {
        dir_.MakeDir(entry.path);
        ASSERT_TRUE(store_.MakeDirectory(dir_.At(entry.path)));
      } else {
        dir_.Write(entry.path, entry.bytes);
        ASSERT_TRUE(store_.WriteFile(dir_.At(entry.path), entry.bytes));
      }
    }
  }

  // Both belong to the fixture, which the test framework makes anew for each row, so what one row
  // writes or removes cannot reach the next.
  TempDir dir_;
  MemoryStore store_;
};

TEST_P(MemoryStoreConformance, AnswersAsThisMachinesHost) {
  const Row& row = GetParam();
  SystemCalls system;
  Transcript on_system(system, dir_.path());
  // The two runs do not disturb each other: this one changes the tree on disk, the one below the
  // tree in the store.
  row.calls(on_system);
  StoreCalls store(store_);
  Transcript on_store(store, dir_.path());
  row.calls(on_store);
  if (on_system.text() == "no unnamed files here\n") {
    GTEST_SKIP() << "this file system has no unnamed files";
  }
  // Checked as well as the equality, since two hosts that both fail at the first step would give
  // equal texts. The whole transcript is printed to show where the row stopped.
  EXPECT_NE(on_system.text().find(row.reached), std::string::npos) << on_system.text();
  EXPECT_EQ(on_store.text(), on_system.text());
  // The store counts its open handles, so a row must close what it opened, and the store must
  // count a close made through any of its calls.
  EXPECT_EQ(store_.open_handles(), 0u);
}

// The framework wants names that are unique and free of spaces and punctuation, so "a directory,
// an entry" becomes "adirectoryanentry".
INSTANTIATE_TEST_SUITE_P(Calls, MemoryStoreConformance, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           std::string name;
                           for (const char* c = info.param.what; *c != '\0'; ++c) {
                             // The cast is needed because std::isalnum is undefined for negative
                             // values other than EOF, which a plain char may hold.
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

}  // namespace
