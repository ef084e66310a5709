// How the memory host finds the entry a DOS name designates: the POSIX
// host's rules (host/host_names.h), over the tree in memory.
#include <string_view>

#include "host/dos_names.h"
#include "host/memory_host.h"
#include "host/slash_names.h"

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
    TakeEntryName(spelling, found);
    return 0;
  }
  for (const auto& [name, node] : directory.node->entries) {
    if (node == nullptr) continue;
    if (node->key_state == Node::Key::kUnknown) {
      char key[kMaxTextLength];
      int key_length = FoldName(name, key);
      node->key_state = key_length >= 0 ? Node::Key::kKnown : Node::Key::kNone;
      node->key.assign(key, key_length >= 0 ? static_cast<size_t>(key_length) : 0);
    }
    if (node->key_state == Node::Key::kKnown && node->key == wanted.view()) {
      TakeEntryName(name, found);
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
  std::string_view rest;
  NameStart start = StartHostName(name, path, rest);
  if (start == NameStart::kDevice) return 0;
  if (start == NameStart::kTooLong) return FailLookup(out, kPathNotFound, NameFailure::kTooLong);

  Walked directory = Walk(path.length == 0 ? "." : out.path);
  while (!rest.empty()) {
    bool is_last = false;
    std::string_view component = NextDosComponent(rest, is_last);
    if (component.empty()) continue;

    char utf8[kMaxTextLength * 3];
    std::string_view spelling(utf8, SpellComponent(component, utf8));
    ShortText<> wanted(component);
    FoldDosName(wanted);
    char found[256];
    if (spelling.size() >= sizeof found) {
      return FailLookup(out, kPathNotFound, NameFailure::kTooLong);
    }
    NameFailure why = NameFailure::kNone;
    if (uint16_t failure = FindEntry(directory, spelling, wanted, found, why)) {
      return FailLookup(out, failure, why);
    }
    if (found[0] == '\0' && !is_last) {
      return FailLookup(out, kPathNotFound, NameFailure::kPathNotFound);
    }
    if (!path.Append(found[0] != '\0' ? std::string_view(found) : spelling) ||
        (!is_last && !path.Append("/"))) {
      return FailLookup(out, kPathNotFound, NameFailure::kTooLong);
    }
    if (!is_last) directory = Step(directory, found, out.path);
  }
  return 0;
}
