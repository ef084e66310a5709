#include "names/dos_names.h"

#include "text/short_text.h"

DosName SplitDrive(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':' && IsDriveLetter(name[0])) {
    return {name[0], name.substr(2)};
  }
  return {'\0', name};
}

std::string_view LastDosComponent(std::string_view name) {
  size_t start = name.size();
  while (start > 0 && !IsDosSeparator(name[start - 1])) --start;
  return name.substr(start);
}

DosDevice DosDeviceOf(std::string_view name) {
  ShortText<> last(LastDosComponent(SplitDrive(name).rest));
  UpperText(last);
  if (last.view() == "NUL") return DosDevice::kNul;
  if (last.view() == "CON") return DosDevice::kCon;
  return DosDevice::kNone;
}
