// SPDX-License-Identifier: MIT
#include "names/slash_names.h"

#include <cstring>

#include "names/dos_names.h"
#include "names/drive_map.h"
#include "text/cp437.h"

// Turns a DOS name into host path text, using the caller's buffers and no state but the drive map.
// StartHostName comes first, since it empties the path and sets `rest`. NextDosComponent then
// shortens `rest` one component at a time, and SpellComponent gives each its UTF-8 spelling.
// FoldName goes the other way, from a host entry's UTF-8 to a folded key for comparing.
void TakeEntryName(std::string_view name, char (&found)[256]) {
  std::memcpy(found, name.data(), name.size());
  found[name.size()] = '\0';
}

uint16_t FailLookup(HostName& out, uint16_t code, NameFailure why) {
  out.resolved = false;
  out.failure = why;
  return code;
}

NameStart StartHostName(const ShortText<>& name, PathBuilder& path, std::string_view& rest) {
  HostName& out = path.name;
  out.path[0] = '\0';
  out.device = false;
  out.resolved = true;  // until a failure says otherwise
  out.failure = NameFailure::kNone;
  DosName dos = SplitDrive(name.view());
  rest = dos.rest;
  const char* drive_directory = dos.drive != '\0' ? MappedDriveDirectory(dos.drive) : nullptr;
  // Tested on the name without its drive and before any directory goes in front, so "C:NUL" is the
  // device on a mapped drive too.
  DosDevice device = DosDeviceOf(rest);
  out.device = device != DosDevice::kNone;
  if (device == DosDevice::kNul) return path.Append("/dev/null"), NameStart::kDevice;
  if (device == DosDevice::kCon) return path.Append("/dev/tty"), NameStart::kDevice;
  // An unmapped drive letter is dropped: "C:\X" starts at "/", while "C:X" starts with an empty
  // path, relative to the current directory.
  if (drive_directory != nullptr) {
    // A mapped drive has no current directory of its own: "C:X" and "C:\X"
    // are both below the drive's directory.
    if (!path.Append(drive_directory) || !path.Append("/")) return NameStart::kTooLong;
  } else if (!rest.empty() && IsDosSeparator(rest[0])) {
    path.Append("/");
  }
  return NameStart::kComponents;
}

std::string_view NextDosComponent(std::string_view& rest, bool& is_last) {
  std::string_view component;
  while (component.empty() && !rest.empty()) {
    size_t cut = 0;
    while (cut < rest.size() && !IsDosSeparator(rest[cut])) ++cut;
    component = rest.substr(0, cut);
    rest.remove_prefix(cut < rest.size() ? cut + 1 : cut);
  }
  // Trailing separators do not count as more to come: in "A\B\" the last component is B.
  is_last = rest.find_first_not_of("\\/") == std::string_view::npos;
  return component;
}

size_t SpellComponent(std::string_view component, char (&utf8)[kMaxTextLength * 3]) {
  size_t utf8_length = 0;
  for (char c : component)
    utf8_length += Cp437ToUtf8(static_cast<unsigned char>(c), utf8 + utf8_length);
  return utf8_length;
}

int FoldName(std::string_view utf8, char* key) {
  int length = 0;
  while (!utf8.empty()) {
    unsigned char byte = static_cast<unsigned char>(utf8[0]);
    size_t used = 1;
    if (byte >= 0x80) {
      used = Utf8ToCp437(utf8.data(), utf8.size(), byte);
      if (used == 0) return -1;
    }
    if (length == kMaxTextLength) return -1;
    // Folded only after the conversion, as FoldDosChar works on code page 437 bytes.
    key[length++] = FoldDosChar(static_cast<char>(byte));
    utf8.remove_prefix(used);
  }
  return length;
}
