// Host paths with "/" between their components, as the POSIX host and the
// memory host build and take them apart.
#ifndef KORVENAL_HOST_SLASH_PATHS_H_
#define KORVENAL_HOST_SLASH_PATHS_H_

#include <string_view>

#include "host/path_builder.h"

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
