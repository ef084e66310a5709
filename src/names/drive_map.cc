// SPDX-License-Identifier: MIT
#include "names/drive_map.h"

#include <cstring>

#include "host/host.h"
#include "host/host_names.h"
#include "names/dos_names.h"

namespace {

struct DriveDirectory {
  bool mapped = false;
  char path[kMaxDriveDirectory + 1] = {};
};
DriveDirectory drives[kDriveLetters];

}  // namespace

DriveMapping MapDrive(char letter, std::string_view host_directory) {
  int index = DriveIndex(letter);
  if (index < 0 || host_directory.empty()) return DriveMapping::kNotADirectory;
  if (drives[index].mapped) return DriveMapping::kAlreadyMapped;
  if (host_directory.size() > kMaxDriveDirectory) return DriveMapping::kTooLong;
  DriveDirectory& drive = drives[index];
  std::memcpy(drive.path, host_directory.data(), host_directory.size());
  drive.path[host_directory.size()] = '\0';
  if (!HostIsDirectory(drive.path)) return DriveMapping::kNotADirectory;
  // The resolver puts one separator behind the directory, so "/srv/" and
  // "/srv" give the same names, and "/" becomes "" followed by it. Only the
  // host's own separators go: on a POSIX host a backslash is part of a name.
  size_t length = host_directory.size();
  while (length > 0 && IsHostSeparator(drive.path[length - 1])) --length;
  drive.path[length] = '\0';
  drive.mapped = true;
  return DriveMapping::kMapped;
}

const char* MappedDriveDirectory(char letter) {
  int index = DriveIndex(letter);
  return index >= 0 && drives[index].mapped ? drives[index].path : nullptr;
}

void ResetDriveMap() {
  for (DriveDirectory& drive : drives) drive = DriveDirectory{};
}
