// The file calls of the memory host: opening by DOS name, reading, writing,
// and the report written whole and swapped into its place at the commit.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "host/memory_host.h"
#include "host/slash_paths.h"

namespace {

using Node = MemoryHost::Node;

// Which file a handle reads or writes, as the POSIX host tells them apart.
constexpr uint64_t kMemoryDevice = 0x6D656D;

// Devices are told apart from regular files here, and Open and OpenToWrite hand the result to
// their callers. A directory leaves the switch and takes the final return.
HandleKind KindOfNode(const Node& node) {
  switch (node.kind) {
    case Node::Kind::kFile:
      return HandleKind::kRegularFile;
    case Node::Kind::kNullDevice:
    case Node::Kind::kConsole:
      return HandleKind::kDevice;
    case Node::Kind::kDirectory:
      break;
  }
  return HandleKind::kOther;
}

}  // namespace

// Walks the resolved path once and accepts a regular file, or a device when the name itself was
// marked as one. The handle starts at position 0, and it is set only on success.
uint16_t MemoryHost::Open(HostName& resolved, HostHandle& handle, HandleKind& kind,
                          uint64_t* size, bool* not_there) {
  Walked file = Walk(resolved.path);
  if (file.lookup != Lookup::kFound) {
    // With `not_there` given, every failed walk gets this one answer and `resolved.failure` is
    // left alone. OpenByName passes such a flag on its first try of a name as spelled, then goes
    // on to the full lookup.
    if (not_there != nullptr) {
      *not_there = true;
      return kFileNotFound;
    }
    resolved.failure = NameFailureOf(file.lookup);
    return FailureOf(file.lookup);
  }
  // A device opens only under a name that designates it itself.
  const Node& node = *file.node;
  bool readable = node.kind == Node::Kind::kFile ||
                  (resolved.device && KindOfNode(node) == HandleKind::kDevice);
  if (!readable) {
    resolved.failure = NameFailure::kNotAFile;
    return kAccessDenied;
  }
  handle = AddHandle(OpenFile{true, Transfer::kRead, file.node, 0});
  kind = KindOfNode(node);
  // A device has no length to report, so its size is given as 0.
  if (size != nullptr) *size = node.kind == Node::Kind::kFile ? node.bytes.size() : 0;
  return 0;
}

// Walks the directory before the whole path, so a missing directory is a failure while a missing
// entry in an existing one is a new file. For kNew, `target.node` is not set here; OpenToWrite
// supplies it.
uint16_t MemoryHost::FindWriteTarget(const HostName& name, WriteTarget& target) const {
  std::string_view path = name.path;
  Walked directory = Walk(DirectoryPart(path));
  // The walk can succeed on a file, as for "A/B" where A is a regular file. Turning that into a
  // failed lookup keeps `target.directory` a real directory, whose entries are written to later.
  if (directory.lookup == Lookup::kFound && directory.node->kind != Node::Kind::kDirectory) {
    directory.lookup = Lookup::kNotADirectory;
  }
  if (directory.lookup != Lookup::kFound) return FailureOf(directory.lookup);
  target.directory = directory.node;
  target.entry = EntryPart(path);
  if (target.entry.empty()) return kAccessDenied;  // a name that ends in "/"
  Walked entry = Walk(path);
  if (entry.lookup == Lookup::kNoEntry) {
    target.kind = WriteTarget::Kind::kNew;
    return 0;
  }
  if (entry.lookup != Lookup::kFound) return FailureOf(entry.lookup);
  target.node = entry.node;
  switch (entry.node->kind) {
    case Node::Kind::kFile:
      target.kind = WriteTarget::Kind::kRegular;
      return 0;
    case Node::Kind::kNullDevice:
    case Node::Kind::kConsole:
      target.kind = WriteTarget::Kind::kDevice;
      return 0;
    case Node::Kind::kDirectory:
      break;
  }
  return kAccessDenied;
}

// OpenToWrite and ProbeCreate both come through here, so they refuse the same names. Only an
// existing regular file is compared with `keep`: a new file has no node yet, and devices are
// passed through.
uint16_t MemoryHost::FindTargetToWrite(const HostName& name, const HostFileIdentity* keep,
                                       size_t keep_count, WriteTarget& target) const {
  uint16_t failure = FindWriteTarget(name, target);
  if (failure != 0 || target.kind != WriteTarget::Kind::kRegular) return failure;
  // Must be built from the same device number and inode as IdentityOf uses, or a kept file would
  // not be recognized.
  HostFileIdentity identity{kMemoryDevice, target.node->inode, true};
  for (size_t i = 0; i < keep_count; ++i) {
    if (SameHostFile(identity, keep[i])) return kAccessDenied;
  }
  return 0;
}

// A new file matches neither test and keeps the default kind of WriteTargetSeen.
WriteTargetSeen MemoryHost::SeenOf(const WriteTarget& target) {
  WriteTargetSeen seen;
  if (target.kind == WriteTarget::Kind::kRegular) seen.kind = WriteTargetSeen::Kind::kRegular;
  if (target.kind == WriteTarget::Kind::kDevice) seen.kind = WriteTargetSeen::Kind::kDevice;
  return seen;
}

// `way` is both request and answer: a caller that asked for kWhole may get kInPlace back, and then
// has nothing to commit. Refusals come before any file is created or emptied.
uint16_t MemoryHost::OpenToWrite(const HostName& name, const HostFileIdentity* keep,
                                 size_t keep_count, WriteWay& way, HostHandle& handle,
                                 HandleKind& kind) {
  WriteTarget target;
  if (uint16_t failure = FindTargetToWrite(name, keep, keep_count, target)) return failure;
  // Only one replacement can be pending, so a second whole write opened meanwhile goes in place.
  if (way == WriteWay::kWhole && WhyNotReplacedWhole(SeenOf(target)) == InPlaceReason::kNone &&
      !replacement_.turn.Taken()) {
    // This node is not entered in the directory yet; until the commit, the name still leads to the
    // old file, or to none.
    std::shared_ptr<Node> file = NewFile();
    handle = AddHandle(OpenFile{true, Transfer::kWrite, file, 0});
    replacement_ = Replacement{{}, target.directory, target.entry, handle, file};
    // The turn is taken after the assignment, which would otherwise overwrite it.
    replacement_.turn.Take();
    kind = HandleKind::kRegularFile;
    return 0;
  }
  way = WriteWay::kInPlace;
  if (target.kind == WriteTarget::Kind::kNew) {
    target.node = NewFile();
    target.directory->entries[target.entry] = target.node;
  } else if (target.kind == WriteTarget::Kind::kRegular) {
    // The node stays and only its bytes go, so handles already open on it see the file become
    // empty.
    target.node->bytes.clear();
  }
  handle = AddHandle(OpenFile{true, Transfer::kWrite, target.node, 0});
  kind = KindOfNode(*target.node);
  return 0;
}

// The pending state is moved out and reset first, so no return path leaves a replacement behind.
// The handle is closed even when the commit then fails; `replacement.file` keeps the new node
// alive past that.
uint16_t MemoryHost::CommitReplacement(HostHandle handle) {
  Replacement replacement = std::move(replacement_);
  replacement_ = Replacement{};
  Close(handle, Transfer::kWrite);
  if (!replacement.turn.Taken() || replacement.handle != handle) return kGeneralFailure;
  // The new file goes where its directory is now, as a rename through the
  // directory held since the open would put it.
  if (replacement.directory->removed) return kFileNotFound;
  // A reference into the map: operator[] adds an empty entry for a new name, and the exchange
  // below fills it. Recycle therefore receives null when there was no old file.
  std::shared_ptr<Node>& entry = replacement.directory->entries[replacement.entry];
  if (entry != nullptr && entry->kind == Node::Kind::kDirectory) return kAccessDenied;
  if (entry != nullptr) entry->removed = true;
  Recycle(std::exchange(entry, std::move(replacement.file)));
  return 0;
}

// The directory was never touched, so dropping the state is enough to keep the old file. The
// handle is not closed here.
void MemoryHost::AbandonReplacement() { replacement_ = Replacement{}; }

HostFileIdentity MemoryHost::IdentityOf(HostHandle handle) const {
  const OpenFile* file = HandleAt(handle);
  if (file == nullptr || file->node->kind != Node::Kind::kFile) return {};
  return {kMemoryDevice, file->node->inode, true};
}

bool MemoryHost::WaitToRead(HostHandle) { return TakeBreak(); }

uint16_t MemoryHost::Read(HostHandle handle, char* buffer, size_t size, size_t& got) {
  got = 0;
  if (handle == kStandardInput) {
    got = std::min(size, standard_input_.size() - standard_input_read_);
    std::memcpy(buffer, standard_input_.data() + standard_input_read_, got);
    standard_input_read_ += got;
    return 0;
  }
  OpenFile* file = HandleAt(handle);
  // What a descriptor not open for reading answers (EBADF).
  if (file == nullptr || file->direction != Transfer::kRead) return kGeneralFailure;
  if (file->node->kind != Node::Kind::kFile) return 0;
  const std::string& bytes = file->node->bytes;
  // The file may have been emptied through another open, leaving the position past its end.
  // Without this test the unsigned subtraction would wrap; with it, the read reports end of file
  // as `got` 0.
  if (file->position < bytes.size()) {
    got = std::min(size, bytes.size() - file->position);
    std::memcpy(buffer, bytes.data() + file->position, got);
    file->position += got;
  }
  return 0;
}

uint16_t MemoryHost::Write(HostHandle handle, const char* bytes, size_t size, size_t& put) {
  put = 0;
  if (handle == kStandardOutput) {
    standard_output_.append(bytes, size);
    put = size;
    return 0;
  }
  OpenFile* file = HandleAt(handle);
  // What a descriptor not open for writing answers (EBADF).
  if (file == nullptr || file->direction != Transfer::kWrite) return kGeneralFailure;
  put = size;
  switch (file->node->kind) {
    case Node::Kind::kFile: {
      std::string& content = file->node->bytes;
      // If the file was emptied since the last write, the gap up to the position is filled with
      // zero bytes.
      if (content.size() < file->position) content.resize(file->position);
      // Overwrites what is there and extends the rest: with 5 bytes, position 3 and size 4, 2
      // bytes are replaced by 4, giving 7 bytes and position 7.
      content.replace(file->position, std::min(size, content.size() - file->position), bytes, size);
      file->position += size;
      break;
    }
    case Node::Kind::kConsole:
      console_.append(bytes, size);
      break;
    case Node::Kind::kNullDevice:
    case Node::Kind::kDirectory:
      break;
  }
  return 0;
}

uint16_t MemoryHost::Close(HostHandle handle, Transfer) {
  OpenFile* file = HandleAt(handle);
  if (file == nullptr) return kGeneralFailure;  // EBADF
  *file = OpenFile{};
  return 0;
}

HandleKind MemoryHost::KindOf(HostHandle handle) const {
  if (handle == kStandardInput || handle == kStandardOutput) return HandleKind::kOther;
  const OpenFile* file = HandleAt(handle);
  return file == nullptr ? HandleKind::kOther : KindOfNode(*file->node);
}

// Changes nothing in the tree. It does not look at the pending turn, so a reason of kNone does not
// promise that OpenToWrite will replace the file whole. On failure `reason` is also kNone, so
// check the return value first.
uint16_t MemoryHost::ProbeCreate(const HostName& name, const HostFileIdentity* keep,
                                 size_t keep_count, InPlaceReason& reason) const {
  WriteTarget target;
  reason = InPlaceReason::kNone;
  if (uint16_t failure = FindTargetToWrite(name, keep, keep_count, target)) return failure;
  reason = WhyNotReplacedWhole(SeenOf(target));
  return 0;
}
