// DOS names on Windows are the system's own: drive letters, both
// separators, case-insensitive lookup and the device names need no mapping.
// The program converts the code page 437 bytes, writes each separator as
// "\", keeps a run of separators from turning into a network or device path,
// and puts a drive mapped with --drive in front.
#include <windows.h>

#include <string_view>

#include "host/dos_names.h"
#include "host/drive_map.h"
#include "host/host_names.h"
#include "host/path_builder.h"
#include "host/windows_host.h"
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

// The system finds names under any case itself: there is no spelling to try.
bool SpellNameToTry(const ShortText<>& /*name*/, HostName& /*out*/) { return false; }

void NoteNameLookedUpToRead() {}

// The system guards its own shared directories: `use` changes nothing here.
uint16_t ResolveHostName(const ShortText<>& name, HostName& out, NameUse /*use*/) {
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

bool IsHostSeparator(char c) { return IsDosSeparator(c); }

bool NameComparisonKey(const char* path, HostName& key) {
  wchar_t wide[kHostNameSize];
  wchar_t full[kHostNameSize];
  wchar_t upper[kHostNameSize];
  if (!WideNameOf(path, wide)) return false;
  DWORD full_length = GetFullPathNameW(wide, kHostNameSize, full, nullptr);
  if (full_length == 0 || full_length >= kHostNameSize) return false;
  // The system's own case rule, the same for every user's locale, as the
  // file system's; it folds the letters of code page 437 beyond ASCII too.
  int upper_length =
      LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, full, static_cast<int>(full_length),
                    upper, kHostNameSize, nullptr, nullptr, 0);
  if (upper_length <= 0) return false;
  int length = WideCharToMultiByte(CP_UTF8, 0, upper, upper_length, key.path,
                                   static_cast<int>(sizeof key.path) - 1, nullptr, nullptr);
  if (length <= 0) return false;
  key.path[length] = '\0';
  return true;
}

bool WideNameOf(const char* path, wchar_t (&wide)[kHostNameSize]) {
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, kHostNameSize) > 0;
}

// The system looks names up itself: only what the last open made of its
// name is forgotten.
void ResetHostNames() { LastReadOpen = HostName{}; }
