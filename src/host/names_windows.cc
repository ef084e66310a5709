// DOS names on Windows are the system's own: the program only converts the
// code page 437 bytes to UTF-16 and keeps a run of separators from turning
// into a network or device path.
#include "host/windows_host.h"
#include "text/cp437.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

void WideNameOf(const ShortText<>& name, wchar_t (&wide)[kWideNameSize]) {
  size_t length = 0;
  for (int i = 0; i < name.length() && length + 1 < kWideNameSize; ++i) {
    char c = name.data()[i];
    if (IsSeparator(c) && i > 0 && IsSeparator(name.data()[i - 1])) continue;
    wide[length++] = static_cast<wchar_t>(Cp437ToUnicode(static_cast<unsigned char>(c)));
  }
  wide[length] = L'\0';
}
