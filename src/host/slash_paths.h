// Host paths with "/" between their components, as the POSIX host and the
// memory host build and take them apart.
#ifndef KORVENAL_HOST_SLASH_PATHS_H_
#define KORVENAL_HOST_SLASH_PATHS_H_

#include <cstring>
#include <string_view>

#include "host/host_names.h"

// The host path of `name` under construction, with its length. Append keeps
// the path NUL-terminated and refuses a piece that would not fit.
struct PathBuilder {
  HostName& name;
  size_t length = 0;

  bool Append(std::string_view piece) {
    if (length + piece.size() + 1 > kHostNameSize) return false;
    std::memcpy(name.path + length, piece.data(), piece.size());
    length += piece.size();
    name.path[length] = '\0';
    return true;
  }
  void Truncate(size_t to) {
    length = to;
    name.path[length] = '\0';
  }
};

// The directory that holds `path` ("." for a bare name, "/" for an entry of
// the root), and the entry's name in it.
inline std::string_view DirectoryPart(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? std::string_view("/") : path.substr(0, slash);
}

inline std::string_view EntryPart(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

#endif  // KORVENAL_HOST_SLASH_PATHS_H_
