// SPDX-License-Identifier: MIT
// What a replaced report carries over from the old one on POSIX systems:
// owner and group, permission bits, and the extended attributes, the ACL
// among them, read through the held directory.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "host/unix/write_target.h"

namespace {

// The most a list of attribute names and one value may take on Linux.
constexpr size_t kAttributeListSize = 65536;
constexpr size_t kAttributeValueSize = 65536;

// Scratch room for one copy, mapped only while a report that has attributes
// is replaced: most have none, and a run keeps none of it.
struct Scratch {
  char old_names[kAttributeListSize];
  char new_names[kAttributeListSize];
  char old_value[kAttributeValueSize];
  char new_value[kAttributeValueSize];
};

// The old file's name for the attribute calls: through the held directory's
// entry in /proc where there is one, else the path as resolved.
void OldFilePath(const HostWriteTarget& target, HostName& out) {
  int length = std::snprintf(out.path, sizeof out.path, "/proc/self/fd/%d/%s",
                             static_cast<int>(target.directory), target.entry);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof out.path || !target.open_files_named) {
    out = target.path;
  }
}

bool Listed(std::string_view names, std::string_view name) {
  while (!names.empty()) {
    std::string_view next = names.substr(0, names.find('\0'));
    if (next == name) return true;
    names.remove_prefix(next.size() + 1 > names.size() ? names.size() : next.size() + 1);
  }
  return false;
}

// Sets one attribute of the old file on the new one, unless it has it
// already (as a security label given by the system often is).
int CarryOne(int handle, const char* old_path, const char* name, Scratch& scratch) {
  char* old_value = scratch.old_value;
  char* new_value = scratch.new_value;
  ssize_t size = lgetxattr(old_path, name, old_value, kAttributeValueSize);
  if (size < 0) return errno == ENODATA ? 0 : errno;
  ssize_t present = fgetxattr(handle, name, new_value, kAttributeValueSize);
  if (present == size && std::memcmp(old_value, new_value, static_cast<size_t>(size)) == 0) {
    return 0;
  }
  return fsetxattr(handle, name, old_value, static_cast<size_t>(size), 0) == 0 ? 0 : errno;
}

// The size of a file's list of attribute names; 0 where the file system has
// no attributes.
ssize_t ListSize(ssize_t size) {
  if (size < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP)) return 0;
  return size;
}

int CarryListedAttributes(int handle, const char* old_path, Scratch& scratch) {
  char* old_names = scratch.old_names;
  char* new_names = scratch.new_names;
  ssize_t old_size = ListSize(llistxattr(old_path, old_names, kAttributeListSize));
  if (old_size < 0) return errno;
  ssize_t new_size = ListSize(flistxattr(handle, new_names, kAttributeListSize));
  if (new_size < 0) return errno;
  std::string_view olds(old_names, static_cast<size_t>(old_size));
  std::string_view news(new_names, static_cast<size_t>(new_size));
  for (size_t at = 0; at < olds.size(); at += std::strlen(old_names + at) + 1) {
    if (int error = CarryOne(handle, old_path, old_names + at, scratch)) return error;
  }
  // What the new file got from its directory alone (a default ACL) goes.
  for (size_t at = 0; at < news.size(); at += std::strlen(new_names + at) + 1) {
    if (!Listed(olds, new_names + at) && fremovexattr(handle, new_names + at) != 0 &&
        errno != ENODATA) {
      return errno;
    }
  }
  return 0;
}

int CarryExtendedAttributes(int handle, const HostWriteTarget& target) {
  HostName old_path;
  OldFilePath(target, old_path);
  ssize_t old_size = ListSize(llistxattr(old_path.path, nullptr, 0));
  if (old_size < 0) return errno;
  ssize_t new_size = ListSize(flistxattr(handle, nullptr, 0));
  if (new_size < 0) return errno;
  if (old_size == 0 && new_size == 0) return 0;
  auto* scratch = static_cast<Scratch*>(HostMapMemory(sizeof(Scratch)));
  if (scratch == nullptr) return errno;
  int error = CarryListedAttributes(handle, old_path.path, *scratch);
  HostUnmapMemory(scratch, sizeof(Scratch));
  return error;
}

}  // namespace

int CarryAttributesOver(int handle, const HostWriteTarget& target) {
  struct stat now;
  if (fstat(handle, &now) != 0) return errno;
  uid_t owner = static_cast<uid_t>(target.owner);
  gid_t group = static_cast<gid_t>(target.group);
  // The owner first: a change of owner clears the set-user-ID bit.
  if ((now.st_uid != owner || now.st_gid != group) && fchown(handle, owner, group) != 0) {
    return errno;
  }
  if (fchmod(handle, static_cast<mode_t>(target.mode & 07777)) != 0) return errno;
  return CarryExtendedAttributes(handle, target);
}
