// How the memory host finds the entry a DOS name designates: the POSIX
// host's rules (host/host_names.h), over the tree in memory.
#include <cstring>
#include <string_view>

#include "host/dos_names.h"
#include "host/drive_map.h"
#include "host/memory_host.h"
#include "host/slash_paths.h"
#include "text/cp437.h"

namespace {

void TakeName(std::string_view name, char (&found)[256]) {
  std::memcpy(found, name.data(), name.size());
  found[name.size()] = '\0';
}

// The key an entry is matched under: its name as code page 437, upper-cased
// as UpperText does; false for a name that is not code page 437 text, which
// matches only when spelled exactly.
bool FoldEntryName(std::string_view utf8, ShortText<>& key) {
  key = ShortText<>();
  while (!utf8.empty()) {
    unsigned char byte = static_cast<unsigned char>(utf8[0]);
    size_t used = 1;
    if (byte >= 0x80) {
      used = Utf8ToCp437(utf8.data(), utf8.size(), byte);
      if (used == 0) return false;
    }
    if (key.length() == kMaxTextLength) return false;
    key.Append(static_cast<char>(byte));
    utf8.remove_prefix(used);
  }
  UpperText(key);
  return true;
}

uint16_t Fail(HostName& out, uint16_t code, NameFailure why) {
  out.resolved = false;
  out.failure = why;
  return code;
}

}  // namespace

// The entry spelled exactly `spelling` if `directory` has one, else the first
// in byte order whose key is `wanted`; `found` stays empty when none is.
// Fails as reading the directory would.
uint16_t MemoryHost::FindEntry(const Walked& directory, std::string_view spelling,
                               const ShortText<>& wanted, char (&found)[256],
                               NameFailure& why) const {
  found[0] = '\0';
  Lookup lookup = directory.lookup;
  if (lookup == Lookup::kFound && directory.node->kind != Node::Kind::kDirectory) {
    lookup = Lookup::kNotADirectory;
  }
  if (lookup != Lookup::kFound) {
    why = NameFailureOf(lookup);
    return FailureOf(lookup);
  }
  // What a look at "directory/spelling" would find.
  auto exact = directory.node->entries.find(spelling);
  if (spelling == "." || spelling == ".." ||
      (exact != directory.node->entries.end() && exact->second != nullptr)) {
    TakeName(spelling, found);
    return 0;
  }
  for (const auto& [name, node] : directory.node->entries) {
    if (node == nullptr) continue;
    if (node->key_state == Node::Key::kUnknown) {
      ShortText<> key;
      node->key_state = FoldEntryName(name, key) ? Node::Key::kKnown : Node::Key::kNone;
      node->key = key.view();
    }
    if (node->key_state == Node::Key::kKnown && node->key == wanted.view()) {
      TakeName(name, found);
      return 0;
    }
  }
  return 0;
}

// The directory that the entry `found` of `directory` is, so that a name is
// looked up component by component without walking from the root each time;
// `path` is where the name has got to, walked again only after "..".
MemoryHost::Walked MemoryHost::Step(const Walked& directory, std::string_view found,
                                    const char* path) const {
  if (found == ".") return directory;
  if (found == "..") return Walk(path);
  return {Lookup::kFound, directory.node->entries.find(found)->second};
}

uint16_t MemoryHost::ResolveName(const ShortText<>& name, HostName& out, NameUse) const {
  PathBuilder path{out};
  out.path[0] = '\0';
  out.device = false;
  out.resolved = true;
  out.failure = NameFailure::kNone;
  DosName dos = SplitDrive(name.view());
  std::string_view rest = dos.rest;
  const char* drive_directory = dos.drive != '\0' ? MappedDriveDirectory(dos.drive) : nullptr;
  DosDevice device = DosDeviceOf(rest);
  out.device = device != DosDevice::kNone;
  if (device == DosDevice::kNul) return path.Append("/dev/null"), 0;
  if (device == DosDevice::kCon) return path.Append("/dev/tty"), 0;
  if (drive_directory != nullptr) {
    if (!path.Append(drive_directory) || !path.Append("/")) {
      return Fail(out, kPathNotFound, NameFailure::kTooLong);
    }
  } else if (!rest.empty() && IsDosSeparator(rest[0])) {
    path.Append("/");
  }

  Walked directory = Walk(path.length == 0 ? "." : out.path);
  while (!rest.empty()) {
    size_t cut = 0;
    while (cut < rest.size() && !IsDosSeparator(rest[cut])) ++cut;
    std::string_view component = rest.substr(0, cut);
    rest.remove_prefix(cut < rest.size() ? cut + 1 : cut);
    if (component.empty()) continue;
    bool is_last = rest.find_first_not_of("\\/") == std::string_view::npos;

    char utf8[kMaxTextLength * 3];
    size_t utf8_length = 0;
    for (char c : component) {
      utf8_length += Cp437ToUtf8(static_cast<unsigned char>(c), utf8 + utf8_length);
    }
    std::string_view spelling(utf8, utf8_length);
    ShortText<> wanted(component);
    UpperText(wanted);
    char found[256];
    if (spelling.size() >= sizeof found) return Fail(out, kPathNotFound, NameFailure::kTooLong);
    NameFailure why = NameFailure::kNone;
    if (uint16_t failure = FindEntry(directory, spelling, wanted, found, why)) {
      return Fail(out, failure, why);
    }
    if (found[0] == '\0' && !is_last) return Fail(out, kPathNotFound, NameFailure::kPathNotFound);
    if (!path.Append(found[0] != '\0' ? std::string_view(found) : spelling) ||
        (!is_last && !path.Append("/"))) {
      return Fail(out, kPathNotFound, NameFailure::kTooLong);
    }
    if (!is_last) directory = Step(directory, found, out.path);
  }
  return 0;
}

bool MemoryHost::ComparisonKey(const char* path, HostName& key) {
  size_t length = std::strlen(path);
  if (length >= sizeof key.path) return false;
  std::memcpy(key.path, path, length + 1);
  return true;
}
