// SPDX-License-Identifier: MIT
// A host path built piece by piece in a HostName, whatever separates its
// components: every host's lookup of names builds its paths with it.
#ifndef KORVENAL_HOST_PATH_BUILDER_H_
#define KORVENAL_HOST_PATH_BUILDER_H_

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

#endif  // KORVENAL_HOST_PATH_BUILDER_H_
