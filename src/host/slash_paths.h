// SPDX-License-Identifier: MIT
// Host paths with "/" between their components, as the POSIX host builds
// and takes them apart.
#ifndef KORVENAL_HOST_SLASH_PATHS_H_
#define KORVENAL_HOST_SLASH_PATHS_H_

#include <cstring>
#include <string_view>

#include "host/host_names.h"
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

// The path itself as its comparison key (NameComparisonKey), for a host
// whose names differ by any byte; false when it does not fit.
inline bool PathAsComparisonKey(const char* path, HostName& key) {
  size_t length = std::strlen(path);
  if (length >= sizeof key.path) return false;
  std::memcpy(key.path, path, length + 1);
  return true;
}

#endif  // KORVENAL_HOST_SLASH_PATHS_H_
