// SPDX-License-Identifier: MIT
// The memory store's files: opened by host path, read and written, and the
// calls a file written beside another and put in its place is made with.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "support/memory_store.h"

namespace {

using Node = MemoryStore::Node;

// Which file a handle reads or writes, as the POSIX host tells them apart.
constexpr uint64_t kMemoryDevice = 0x6D656D;

// A directory counts as kOther. That is how Open refuses one even under a device name, since only
// kDevice passes there.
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

// Walks the path, checks that the node may be read and only then adds a read handle. The caller's
// handle, kind and size are set on success alone. A refusal leaves its reason in resolved.failure,
// except when not_there is given: then a failed lookup sets that flag and answers kFileNotFound
// instead.
uint16_t MemoryStore::Open(HostName& resolved, HostHandle& handle, HandleKind& kind, uint64_t* size,
                           bool* not_there) {
  Walked file = Walk(resolved.path);
  if (file.lookup != Lookup::kFound) {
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
  // The handle shares ownership of the node, so the node outlives the removal of its name for as
  // long as the handle is open.
  handle = AddHandle(OpenFile{true, Transfer::kRead, file.node, 0});
  kind = KindOfNode(node);
  if (size != nullptr) *size = node.kind == Node::Kind::kFile ? node.bytes.size() : 0;
  return 0;
}

// Finds the directory, holds it in a slot and then looks at the entry itself. The refusals that
// come after the slot is filled leave the directory held, so LetGoOfWriteTarget is due after those
// too, not just after a success.
uint16_t MemoryStore::LookAtWriteTarget(const HostName& name, HostWriteTarget& target) {
  std::string_view path = name.path;
  target.path = name;
  auto [directory_path, entry] = Split(path);
  Walked directory = Walk(directory_path);
  // Walk can find a file or a device where a directory is needed. Without this, a file would be
  // held as the directory and its entries used.
  if (directory.lookup == Lookup::kFound && directory.node->kind != Node::Kind::kDirectory) {
    directory.lookup = Lookup::kNotADirectory;
  }
  if (directory.lookup != Lookup::kFound) return FailureOf(directory.lookup);
  // An entry as long as the array is refused as well, for the terminator needs the last place. The
  // check stands before the slot is taken, so nothing is held when it fails.
  if (entry.size() >= sizeof target.entry) return kPathNotFound;
  std::memcpy(target.entry, entry.data(), entry.size());
  target.entry[entry.size()] = '\0';
  // The first empty slot is used again, and the list grows only when all are taken. With slots
  // held, empty, held, the new directory goes into slot 1, and that index becomes
  // target.directory.
  size_t slot = 0;
  while (slot < held_directories_.size() && held_directories_[slot] != nullptr) ++slot;
  if (slot == held_directories_.size()) held_directories_.emplace_back();
  held_directories_[slot] = directory.node;
  target.directory = static_cast<HostHandle>(slot);
  if (entry.empty()) return kAccessDenied;  // a name that ends in "/"
  Walked found = Walk(path);
  // A missing entry is a success here, as the directory is there to take a new file. The identity
  // is not set in this case.
  if (found.lookup == Lookup::kNoEntry) {
    target.kind = HostWriteTarget::Kind::kNew;
    return 0;
  }
  if (found.lookup != Lookup::kFound) return FailureOf(found.lookup);
  switch (found.node->kind) {
    case Node::Kind::kFile:
      // A tree in memory has no hard links and no mounts.
      target.kind = HostWriteTarget::Kind::kRegular;
      // The same device and inode that IdentityOf gives for an open handle, so a target can be
      // compared with a file already open.
      target.identity = {kMemoryDevice, found.node->inode, true};
      return 0;
    case Node::Kind::kNullDevice:
    case Node::Kind::kConsole:
      target.kind = HostWriteTarget::Kind::kDevice;
      return 0;
    case Node::Kind::kDirectory:
      break;
  }
  return kAccessDenied;
}

// The slot is emptied but not taken out, because the other targets know their directories by
// index. With directory at -1, a second call changes no slot, even if the slot has since gone to
// another target.
void MemoryStore::LetGoOfWriteTarget(HostWriteTarget& target) {
  if (target.directory >= 0 && static_cast<size_t>(target.directory) < held_directories_.size()) {
    held_directories_[static_cast<size_t>(target.directory)] = nullptr;
  }
  target.directory = -1;
}

// Null means that the target holds no directory, or that the directory has been removed since. The
// pointer is borrowed from the slot and must not be kept past LetGoOfWriteTarget.
MemoryStore::Node* MemoryStore::HeldDirectory(const HostWriteTarget& target) const {
  if (target.directory < 0 || static_cast<size_t>(target.directory) >= held_directories_.size()) {
    return nullptr;
  }
  Node* directory = held_directories_[static_cast<size_t>(target.directory)].get();
  return directory == nullptr || directory->removed ? nullptr : directory;
}

// For a file that exists, the mode decides what becomes of the old bytes. Take 10 old bytes and 4
// written: kTruncating empties the file at once and leaves 4; kOverwriting shows 10 until Close
// cuts it to 4; another mode keeps all 10, the last 6 of them old.
uint16_t MemoryStore::OpenInPlace(const HostWriteTarget& target, InPlaceOpen how,
                                  HostHandle& handle, HandleKind& kind) {
  Node* directory = HeldDirectory(target);
  if (directory == nullptr) return kFileNotFound;
  // The lookup adds a null entry when the name is new, and the reference lets NewFile fill that
  // same place.
  std::shared_ptr<Node>& entry = directory->entries[target.entry];
  bool overwrite = false;
  if (entry == nullptr) {
    entry = NewFile();
  } else if (entry->kind == Node::Kind::kFile) {
    overwrite = how != InPlaceOpen::kTruncating;
    if (!overwrite) entry->bytes.clear();
  } else if (entry->kind == Node::Kind::kDirectory) {
    return kAccessDenied;
  }
  handle = AddHandle(
      OpenFile{true, Transfer::kWrite, entry, 0, overwrite && how == InPlaceOpen::kOverwriting});
  kind = KindOfNode(*entry);
  return 0;
}

// The process part is fixed and the time part counts calls, so no clock or process number comes
// into it: the pairs repeat from one run of a test to the next, while successive calls still
// differ.
void MemoryStore::NameSeedParts(uint64_t& process, uint64_t& time) {
  process = 1;
  time = ++name_seed_;
}

HostCreation MemoryStore::CreateUnnamedBeside(HostWriteTarget& target, HostNewFile& file,
                                              uint16_t&) {
  // Linux refuses an unnamed file in a removed directory (EPERM).
  if (HeldDirectory(target) == nullptr) return HostCreation::kRefused;
  // No directory entry is made for the node, so no path leads to it until NameNewFile enters it.
  // If the handle is closed before that, its share of the node is gone.
  HostHandle handle = AddHandle(OpenFile{true, Transfer::kWrite, NewFile(), 0});
  file = HostNewFile{handle, true, -1};
  return HostCreation::kCreated;
}

HostCreation MemoryStore::CreateNamedBeside(HostWriteTarget& target, const char* name,
                                            HostNewFile& file, uint16_t& failure) {
  Node* directory = HeldDirectory(target);
  if (directory == nullptr) {
    failure = kFileNotFound;
    return HostCreation::kFailed;
  }
  // Should every name be taken, the creation fails as a taken name does.
  failure = kGeneralFailure;
  // A free name gets a null entry from this lookup, and it has to be filled before returning: the
  // code below reads a null entry as a free name.
  std::shared_ptr<Node>& entry = directory->entries[name];
  if (entry != nullptr) return HostCreation::kNameTaken;
  entry = NewFile();
  file = HostNewFile{AddHandle(OpenFile{true, Transfer::kWrite, entry, 0}), true, -1};
  return HostCreation::kCreated;
}

// The new file goes where its directory is now, as a name given through the
// directory held since the open would put it.
HostCreation MemoryStore::NameNewFile(const HostNewFile& file, const HostWriteTarget& target,
                                      const char* name, uint16_t& failure) {
  Node* directory = HeldDirectory(target);
  const OpenFile* open = HandleAt(file.handle);
  if (directory == nullptr || open == nullptr) {
    failure = kFileNotFound;
    return HostCreation::kFailed;
  }
  std::shared_ptr<Node>& entry = directory->entries[name];
  if (entry != nullptr) return HostCreation::kNameTaken;
  // The node itself is entered, not a copy, so what was already written comes with it and later
  // writes through the handle show under the name.
  entry = open->node;
  return HostCreation::kCreated;
}

// Another run's sweep must not take the name between the close and the
// rename: a handle of its own keeps the file held.
uint16_t MemoryStore::CloseBeforeRename(HostNewFile& file, bool renaming) {
  const OpenFile* open = HandleAt(file.handle);
  if (renaming && open != nullptr) {
    // RemoveUnheld passes over a file that has an open handle. The claim is therefore opened
    // before the write handle is closed, so that there is no moment with neither.
    file.claim = AddHandle(OpenFile{true, Transfer::kRead, open->node, 0});
  }
  file.open = false;
  return Close(file.handle, Transfer::kWrite);
}

// The nodes are compared, not just the names: another file that has taken the same name does not
// count. When the claim fails, the handle is closed and file.open cleared, so the caller has to
// start again with a new file.
bool MemoryStore::ClaimNewFile(const HostWriteTarget& target, const char* name, HostNewFile& file) {
  Node* directory = HeldDirectory(target);
  const OpenFile* open = HandleAt(file.handle);
  if (directory != nullptr && open != nullptr) {
    auto named = directory->entries.find(name);
    if (named != directory->entries.end() && named->second == open->node) return true;
  }
  Close(file.handle, Transfer::kWrite);
  file.open = false;
  return false;
}

// With claim back at -1, a second call closes nothing, even if the handle's number has been given
// out again.
void MemoryStore::DropClaim(HostNewFile& file) {
  if (file.claim >= 0) Close(file.claim, Transfer::kRead);
  file.claim = -1;
}

// Both names lie in the held directory. The refusals come before anything is moved, so after one
// the new file still has its own name and the old target is untouched.
uint16_t MemoryStore::RenameOver(HostNewFile&, const HostWriteTarget& target, const char* name,
                                 bool&, HostHandle&) {
  Node* directory = HeldDirectory(target);
  if (directory == nullptr) return kFileNotFound;
  auto renamed = directory->entries.find(name);
  if (renamed == directory->entries.end() || renamed->second == nullptr) return kFileNotFound;
  std::shared_ptr<Node>& entry = directory->entries[target.entry];
  if (entry != nullptr && entry->kind == Node::Kind::kDirectory) return kAccessDenied;
  if (entry != nullptr) entry->removed = true;
  // The node is taken out before its entry is erased, as erasing would drop the entry's share of
  // it. The target is then looked up afresh, and what it held, null for a new name, goes to
  // Recycle.
  std::shared_ptr<Node> file = std::move(renamed->second);
  directory->entries.erase(renamed);
  Recycle(std::exchange(directory->entries[target.entry], std::move(file)));
  return 0;
}

// A directory or name that is already gone is no error, since there is then nothing to remove.
void MemoryStore::RemoveNewFile(HostNewFile&, const HostWriteTarget& target, const char* name) {
  Node* directory = HeldDirectory(target);
  if (directory == nullptr) return;
  auto named = directory->entries.find(name);
  if (named == directory->entries.end()) return;
  std::shared_ptr<Node> file = std::move(named->second);
  directory->entries.erase(named);
  if (file != nullptr) file->removed = true;
  Recycle(std::move(file));
}

bool MemoryStore::LookAtEntry(const HostWriteTarget& target, HostListedEntry& entry) {
  Node* directory = HeldDirectory(target);
  if (directory == nullptr) return false;
  auto found = directory->entries.find(entry.name);
  if (found == directory->entries.end() || found->second == nullptr) return false;
  entry.plain_file = found->second->kind == Node::Kind::kFile;
  entry.inode = found->second->inode;
  return true;
}

// The inode in entry should come from LookAtEntry. If the name has passed to another file since,
// the inodes differ and that file stays.
void MemoryStore::RemoveUnheld(const HostWriteTarget& target, const HostListedEntry& entry) {
  Node* directory = HeldDirectory(target);
  if (directory == nullptr) return;
  auto found = directory->entries.find(entry.name);
  if (found == directory->entries.end() || found->second == nullptr ||
      found->second->inode != entry.inode) {
    return;
  }
  // An open handle, for reading or writing, counts as a hold on the file. This is what a claim
  // from CloseBeforeRename relies on.
  for (const OpenFile& file : handles_) {
    if (file.open && file.node == found->second) return;
  }
  std::shared_ptr<Node> file = std::move(found->second);
  directory->entries.erase(found);
  file->removed = true;
  Recycle(std::move(file));
}

HostFileIdentity MemoryStore::IdentityOf(HostHandle handle) const {
  const OpenFile* file = HandleAt(handle);
  if (file == nullptr || file->node->kind != Node::Kind::kFile) return {};
  return {kMemoryDevice, file->node->inode, true};
}

// Nothing here ever blocks: the answer is whether a break was pending, and asking clears it.
bool MemoryStore::WaitToRead(HostHandle) { return TakeBreak(); }

uint16_t MemoryStore::Read(HostHandle handle, char* buffer, size_t size, size_t& got) {
  got = 0;
  if (handle == kStandardInput) {
    // The count read never passes the size, so the subtraction cannot wrap. With "in" and a buffer
    // of 8, the first read gets 2 bytes and the next gets 0, which is the end of input.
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
  // The position can lie past the end if the file was cut through another handle. The unsigned
  // subtraction below would then wrap to a huge count.
  if (file->position < bytes.size()) {
    got = std::min(size, bytes.size() - file->position);
    std::memcpy(buffer, bytes.data() + file->position, got);
    file->position += got;
  }
  return 0;
}

uint16_t MemoryStore::Write(HostHandle handle, const char* bytes, size_t size, size_t& put) {
  put = 0;
  if (handle == kStandardOutput) {
    standard_output_.append(bytes, size);
    put = size;
    return 0;
  }
  OpenFile* file = HandleAt(handle);
  // What a descriptor not open for writing answers (EBADF).
  if (file == nullptr || file->direction != Transfer::kWrite) return kGeneralFailure;
  // Set for every kind of node, so the null device reports all bytes as written though it keeps
  // none.
  put = size;
  switch (file->node->kind) {
    case Node::Kind::kFile: {
      std::string& content = file->node->bytes;
      // A file cut shorter than the position is filled up with zero bytes first, as replace throws
      // for a start past the end. With 2 bytes left and the position at 6, four zeros go in
      // between.
      if (content.size() < file->position) content.resize(file->position);
      // Only the bytes that exist are replaced, and the rest extends the file. With 10 bytes,
      // position 8 and 5 to write, 2 are replaced by 5 and the file ends up 13 long.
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

uint16_t MemoryStore::Close(HostHandle handle, Transfer) {
  OpenFile* file = HandleAt(handle);
  if (file == nullptr) return kGeneralFailure;  // EBADF
  // This drops the old bytes past the last one written, for files opened with kOverwriting. It
  // must come before the handle is cleared, which loses the node and position.
  if (file->cut_at_close) file->node->bytes.resize(file->position);
  *file = OpenFile{};
  return 0;
}

// The standard streams have no entry among the handles, so they are answered first. A closed
// handle gives kOther as well.
HandleKind MemoryStore::KindOf(HostHandle handle) const {
  if (handle == kStandardInput || handle == kStandardOutput) return HandleKind::kOther;
  const OpenFile* file = HandleAt(handle);
  return file == nullptr ? HandleKind::kOther : KindOfNode(*file->node);
}
