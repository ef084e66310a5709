// SPDX-License-Identifier: MIT
#include "names/translate_name.h"

#include <string_view>

#include "host/failure_codes.h"
#include "host/host_names.h"
#include "host/path_builder.h"
#include "names/dos_names.h"
#include "names/drive_map.h"
#include "text/cp437.h"

namespace {

// Appends the code page 437 byte `c` as UTF-8.
bool AppendCp437(PathBuilder& path, char c) {
  char utf8[3];
  return path.Append({utf8, Cp437ToUtf8(static_cast<unsigned char>(c), utf8)});
}

bool EndsInSeparator(const PathBuilder& path) {
  return path.length > 0 && IsHostSeparator(path.name.path[path.length - 1]);
}

}  // namespace

uint16_t TranslateDosName(const ShortText<>& name, HostName& out) {
  std::string_view rest = name.view();
  out.device = DosDeviceOf(rest) != DosDevice::kNone;
  // The only failure here: the system's own come when the name is used.
  out.resolved = false;
  out.failure = NameFailure::kTooLong;
  out.path[0] = '\0';
  PathBuilder path{out};
  DosName dos = SplitDrive(rest);
  if (const char* directory = dos.drive != '\0' ? MappedDriveDirectory(dos.drive) : nullptr) {
    // A mapped drive has no current directory of its own: "C:X" and "C:\X"
    // are both below the drive's directory, which is a host path as given.
    if (!path.Append(directory) || !path.Append("\\")) return kPathNotFound;
    rest = dos.rest;
    while (!rest.empty() && IsDosSeparator(rest.front())) rest.remove_prefix(1);
  }
  for (size_t i = 0; i < rest.size(); ++i) {
    bool run =
        IsDosSeparator(rest[i]) && (i > 0 ? IsDosSeparator(rest[i - 1]) : EndsInSeparator(path));
    if (run) continue;
    // The system's own separator: Wine takes a name that starts with "/" as
    // a path of its POSIX host, where Windows means the current drive's root.
    if (IsDosSeparator(rest[i])) {
      if (!path.Append("\\")) return kPathNotFound;
      continue;
    }
    if (!AppendCp437(path, rest[i])) return kPathNotFound;
  }
  out.resolved = true;
  out.failure = NameFailure::kNone;
  return 0;
}
