// SPDX-License-Identifier: MIT
// DOS names on Windows are the system's own: drive letters, both
// separators, case-insensitive lookup and the device names need no mapping,
// so the lookup above the host only translates them (names/names.h). What
// is the host's: its separators, and how the system compares names.
#include <windows.h>

#include "host/host_names.h"
#include "host/windows/windows_host.h"

// Both of a DOS name's separators.
bool IsHostSeparator(char c) { return c == '\\' || c == '/'; }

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

// The system looks names up itself: no listing is kept.
void ResetHostNames() {}
