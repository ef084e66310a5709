// SPDX-License-Identifier: MIT
// The memory store's tree, its handles and streams, its console, and the
// listing of a directory.
#include "support/memory_store.h"

#include <cstdlib>
#include <utility>

#include "text/cp437.h"

namespace {

using Node = MemoryStore::Node;

// The most a component or a whole path may take, as on Linux.
constexpr size_t kMaxComponent = 255;
constexpr size_t kMaxPath = 4095;

std::shared_ptr<Node> NewDirectory() { return std::make_shared<Node>(); }

void AddDevice(Node& directory, const char* name, Node::Kind kind) {
  auto device = std::make_shared<Node>();
  device->kind = kind;
  directory.entries.emplace(name, device);
}

// The next component of `path`, taken off its front; "" when none is left.
std::string_view NextComponent(std::string_view& path) {
  while (!path.empty() && path[0] == '/') path.remove_prefix(1);
  size_t cut = path.find('/');
  std::string_view component = path.substr(0, cut);
  path.remove_prefix(cut == std::string_view::npos ? path.size() : cut);
  return component;
}

void MarkRemoved(Node& node) {
  node.removed = true;
  for (auto& [name, entry] : node.entries) {
    if (entry != nullptr) MarkRemoved(*entry);
  }
}

}  // namespace

std::pair<std::string_view, std::string_view> MemoryStore::Split(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {".", path};
  return {slash == 0 ? std::string_view("/") : path.substr(0, slash), path.substr(slash + 1)};
}

MemoryStore::MemoryStore() : root_(NewDirectory()) {
  auto dev = NewDirectory();
  AddDevice(*dev, "null", Node::Kind::kNullDevice);
  AddDevice(*dev, "tty", Node::Kind::kConsole);
  root_->entries.emplace("dev", dev);
}

void MemoryStore::Clear() { *this = MemoryStore(); }

MemoryStore::Walked MemoryStore::Walk(std::string_view path) const {
  if (path.empty()) return {Lookup::kNoEntry, nullptr};
  if (path.size() > kMaxPath) return {Lookup::kTooLong, nullptr};
  // The nodes from the root down to where the walk is, for "..": kept from
  // walk to walk, so that a walk allocates nothing.
  std::vector<const std::shared_ptr<Node>*>& down = walk_scratch_;
  down.assign(1, &root_);
  std::string_view rest = path[0] == '/' ? path : std::string_view(current_directory_);
  for (int pass = path[0] == '/' ? 1 : 0; pass < 2; ++pass, rest = path) {
    for (std::string_view component = NextComponent(rest); !component.empty();
         component = NextComponent(rest)) {
      const Node& directory = **down.back();
      if (directory.kind != Node::Kind::kDirectory) return {Lookup::kNotADirectory, nullptr};
      if (component.size() > kMaxComponent) return {Lookup::kTooLong, nullptr};
      if (component == ".") continue;
      if (component == "..") {
        if (down.size() > 1) down.pop_back();
        continue;
      }
      auto entry = directory.entries.find(component);
      if (entry == directory.entries.end() || entry->second == nullptr) {
        return {Lookup::kNoEntry, nullptr};
      }
      down.push_back(&entry->second);
    }
  }
  const std::shared_ptr<Node>& found = *down.back();
  // A path that ends in "/" names a directory.
  if (path.back() == '/' && found->kind != Node::Kind::kDirectory) {
    return {Lookup::kNotADirectory, nullptr};
  }
  return {Lookup::kFound, found};
}

uint16_t MemoryStore::FailureOf(Lookup lookup) {
  switch (lookup) {
    case Lookup::kFound:
      return 0;
    case Lookup::kNoEntry:
      return kFileNotFound;
    case Lookup::kNotADirectory:
    case Lookup::kTooLong:
      return kPathNotFound;
  }
  return kGeneralFailure;
}

NameFailure MemoryStore::NameFailureOf(Lookup lookup) {
  switch (lookup) {
    case Lookup::kFound:
      return NameFailure::kNone;
    case Lookup::kNoEntry:
      return NameFailure::kFileNotFound;
    case Lookup::kNotADirectory:
      return NameFailure::kNotADirectory;
    case Lookup::kTooLong:
      return NameFailure::kTooLong;
  }
  return NameFailure::kOther;
}

// --- the tree --------------------------------------------------------------

// The parent of `path` and the entry's name in it; a "/" at the end leaves
// the entry as it is.
std::pair<std::string_view, std::string_view> MemoryStore::SplitLast(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return Split(path);
}

bool MemoryStore::MakeDirectory(std::string_view path) {
  std::shared_ptr<Node> at = path.starts_with('/') ? root_ : Walk(current_directory_).node;
  if (at == nullptr) return false;
  for (std::string_view component = NextComponent(path); !component.empty();
       component = NextComponent(path)) {
    if (component == ".") continue;
    if (component.size() > kMaxComponent || component == "..") return false;
    std::shared_ptr<Node>& entry = at->entries[std::string(component)];
    if (entry == nullptr) entry = NewDirectory();
    at = entry;
    if (at->kind != Node::Kind::kDirectory) return false;
  }
  return true;
}

bool MemoryStore::WriteFile(std::string_view path, std::string_view bytes) {
  auto [directory_path, name] = SplitLast(path);
  if (name.empty() || name == "." || name == ".." || name.size() > kMaxComponent ||
      !MakeDirectory(directory_path)) {
    return false;
  }
  Node& directory = *Walk(directory_path).node;
  std::shared_ptr<Node>& entry = directory.entries[std::string(name)];
  if (entry == nullptr) entry = NewFile();
  if (entry->kind != Node::Kind::kFile) return false;
  entry->bytes.assign(bytes);
  return true;
}

bool MemoryStore::Remove(std::string_view path) {
  auto [directory_path, name] = SplitLast(path);
  Walked directory = Walk(directory_path);
  if (directory.lookup != Lookup::kFound || directory.node->kind != Node::Kind::kDirectory) {
    return false;
  }
  auto entry = directory.node->entries.find(name);
  if (entry == directory.node->entries.end() || entry->second == nullptr) return false;
  MarkRemoved(*entry->second);
  Recycle(std::move(entry->second));
  return true;
}

bool MemoryStore::ReadFile(std::string_view path, std::string& bytes) const {
  Walked file = Walk(path);
  if (file.lookup != Lookup::kFound || file.node->kind != Node::Kind::kFile) return false;
  bytes = file.node->bytes;
  return true;
}

std::vector<std::string> MemoryStore::Entries(std::string_view path) const {
  std::vector<std::string> names;
  Walked directory = Walk(path);
  if (directory.lookup != Lookup::kFound) return names;
  for (const auto& [name, node] : directory.node->entries) {
    if (node != nullptr) names.push_back(name);
  }
  return names;
}

bool MemoryStore::ChangeDirectory(std::string_view path) {
  if (!path.starts_with('/') || !IsDirectory(std::string(path).c_str())) return false;
  current_directory_ = path;
  return true;
}

std::shared_ptr<MemoryStore::Node> MemoryStore::NewFile() {
  std::shared_ptr<Node> file;
  if (spare_files_.empty()) {
    file = std::make_shared<Node>();
    file->kind = Node::Kind::kFile;
  } else {
    file = std::move(spare_files_.back());
    spare_files_.pop_back();
    file->removed = false;
  }
  file->inode = next_inode_++;
  return file;
}

// Keeps a file that nothing holds any more for the next NewFile, with the
// room its bytes had: a tree set up anew for each input of a fuzz target then
// allocates nothing, which is what libFuzzer's leak watch looks at.
void MemoryStore::Recycle(std::shared_ptr<Node> node) {
  if (node == nullptr || node->kind != Node::Kind::kFile || node.use_count() != 1) return;
  node->bytes.clear();
  spare_files_.push_back(std::move(node));
}

bool MemoryStore::IsDirectory(const char* path) const {
  Walked walked = Walk(path);
  return walked.lookup == Lookup::kFound && walked.node->kind == Node::Kind::kDirectory;
}

// --- handles and streams ---------------------------------------------------

void MemoryStore::set_standard_input(std::string_view bytes) {
  standard_input_ = bytes;
  standard_input_read_ = 0;
}

size_t MemoryStore::open_handles() const {
  size_t open = 0;
  for (const OpenFile& file : handles_) open += file.open ? 1 : 0;
  return open;
}

// The lowest free number, as descriptors are given.
HostHandle MemoryStore::AddHandle(OpenFile file) {
  file.open = true;
  for (size_t i = 0; i < handles_.size(); ++i) {
    if (!handles_[i].open) {
      handles_[i] = std::move(file);
      return kFirstHandle + static_cast<HostHandle>(i);
    }
  }
  handles_.push_back(std::move(file));
  return kFirstHandle + static_cast<HostHandle>(handles_.size() - 1);
}

MemoryStore::OpenFile* MemoryStore::HandleAt(HostHandle handle) {
  if (handle < kFirstHandle || static_cast<size_t>(handle - kFirstHandle) >= handles_.size()) {
    return nullptr;
  }
  OpenFile& file = handles_[static_cast<size_t>(handle - kFirstHandle)];
  return file.open ? &file : nullptr;
}

const MemoryStore::OpenFile* MemoryStore::HandleAt(HostHandle handle) const {
  return const_cast<MemoryStore*>(this)->HandleAt(handle);
}

// --- console and break key -------------------------------------------------

void MemoryStore::ShowOnConsole(std::string_view text, uint8_t, LineEnd line_end) {
  char utf8[3];
  for (char c : text) console_.append(utf8, Cp437ToUtf8(static_cast<unsigned char>(c), utf8));
  if (line_end == LineEnd::kYes) console_ += '\n';
}

bool MemoryStore::TakeBreak() { return std::exchange(break_pressed_, false); }

void MemoryStore::ShowBreakEnd() {
  break_pressed_ = false;
  // The console captured here has no colours to show it in.
  ShowOnConsole("^C", 0, LineEnd::kYes);
}

void MemoryStore::ResetState() {
  break_pressed_ = false;
  held_directories_.clear();
}

// --- names -----------------------------------------------------------------

// Answers as the POSIX calls would over the same tree: an entry looked at,
// a directory read whole (its listing never kept), one user who owns all.

bool MemoryStore::EntryExists(const char* path) const {
  return Walk(path).lookup == Lookup::kFound;
}

bool MemoryStore::LookUpDirectory(const char*, LookupDirectory& directory) {
  directory = LookupDirectory{};
  return true;
}

uint16_t MemoryStore::ListDirectory(const char* path, const DirectoryReader& reader,
                                    NameFailure& why) const {
  Walked directory = Walk(path);
  Lookup lookup = directory.lookup;
  if (lookup == Lookup::kFound && directory.node->kind != Node::Kind::kDirectory) {
    lookup = Lookup::kNotADirectory;
  }
  if (lookup != Lookup::kFound) {
    why = NameFailureOf(lookup);
    return FailureOf(lookup);
  }
  // A directory in memory has no times to tell a change by.
  if (!reader.begin(nullptr) || !reader.add(".") || !reader.add("..")) {
    return NoRoomForListing(why);
  }
  for (const auto& [name, node] : directory.node->entries) {
    if (node != nullptr && !reader.add(name)) return NoRoomForListing(why);
  }
  return 0;
}

uint16_t MemoryStore::NoRoomForListing(NameFailure& why) {
  why = NameFailure::kOther;
  return kGeneralFailure;
}
