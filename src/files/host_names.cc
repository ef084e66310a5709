#include "files/host_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "files/failure.h"
#include "files/host_errors.h"
#include "text/cp437.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The host path under construction, with its length.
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

// A component's comparison key: its code page 437 bytes, upper-cased.
// Host names that are not code page 437 text have no key and match only
// exactly.
bool FoldedKey(std::string_view utf8, ShortText<>& key) {
  key.Clear();
  while (!utf8.empty()) {
    unsigned char byte;
    size_t used = Utf8ToCp437(utf8.data(), utf8.size(), byte);
    if (used == 0 || key.length() == kMaxTextLength) return false;
    key.Append(static_cast<char>(byte));
    utf8.remove_prefix(used);
  }
  UpperText(key);
  return true;
}

// Looks in `directory` for the first entry, in byte order, whose key equals
// `wanted` and copies its name into `found`, which stays empty when none
// does. Returns 0, or the failure of a directory that cannot be read whole:
// an unread part might hold the entry that wins. Entries are read into fixed
// storage (opendir would allocate a stream on the heap at every lookup).
uint16_t FindFoldedEntry(const char* directory, const ShortText<>& wanted, char (&found)[256]) {
  found[0] = '\0';
  int handle;
  do {
    handle = open(*directory ? directory : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (handle < 0 && RetryAfterInterrupt(errno));
  if (handle < 0) return FailureFromHostError(errno, Transfer::kRead);
  alignas(dirent64) static char entries[32 * 1024];
  uint16_t failure = 0;
  ShortText<> key;
  for (;;) {
    ssize_t got = getdents64(handle, entries, sizeof entries);
    if (got == 0) break;
    if (got < 0) {
      if (RetryAfterInterrupt(errno)) continue;
      failure = FailureFromHostError(errno, Transfer::kRead);
      break;
    }
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      std::string_view entry_name = entry->d_name;
      if (entry_name == "." || entry_name == ".." || entry_name.size() >= sizeof found) continue;
      if (!FoldedKey(entry_name, key) || !TextEquals(key, wanted)) continue;
      if (found[0] != '\0' && std::strcmp(entry->d_name, found) >= 0) continue;
      std::memcpy(found, entry->d_name, entry_name.size() + 1);
    }
  }
  close(handle);  // only read: a failed close loses nothing
  return failure;
}

bool IsDeviceName(const ShortText<>& last, std::string_view device) {
  ShortText<> upper = last;
  UpperText(upper);
  return upper.view() == device;
}

// The last component of `name`, after its last separator.
ShortText<> LastComponent(std::string_view name) {
  size_t start = name.size();
  while (start > 0 && !IsSeparator(name[start - 1])) --start;
  return ShortText<>(name.substr(start));
}

}  // namespace

uint16_t ResolveHostName(const ShortText<>& name, HostName& out) {
  PathBuilder path{out};
  out.path[0] = '\0';
  std::string_view rest = name.view();
  if (rest.size() >= 2 && rest[1] == ':' && IsDriveLetter(rest[0])) rest.remove_prefix(2);
  // After the drive letter, so that "C:NUL" is the device too.
  ShortText<> last = LastComponent(rest);
  if (IsDeviceName(last, "NUL")) return path.Append("/dev/null"), 0;
  if (IsDeviceName(last, "CON")) return path.Append("/dev/tty"), 0;
  if (!rest.empty() && IsSeparator(rest[0])) path.Append("/");

  while (!rest.empty()) {
    size_t cut = 0;
    while (cut < rest.size() && !IsSeparator(rest[cut])) ++cut;
    std::string_view component = rest.substr(0, cut);
    rest.remove_prefix(cut < rest.size() ? cut + 1 : cut);
    if (component.empty()) continue;
    bool is_last = rest.find_first_not_of("\\/") == std::string_view::npos;

    char utf8[kMaxTextLength * 3];
    size_t utf8_length = 0;
    for (char c : component) utf8_length += Cp437ToUtf8(static_cast<unsigned char>(c), utf8 + utf8_length);

    size_t directory_end = path.length;
    if (!path.Append({utf8, utf8_length})) return kPathNotFound;
    struct stat exact;
    if (lstat(out.path, &exact) == 0) {
      if (!is_last && !path.Append("/")) return kPathNotFound;
      continue;
    }
    path.Truncate(directory_end);
    ShortText<> wanted(component);
    UpperText(wanted);
    char found[256];
    if (uint16_t failure = FindFoldedEntry(out.path, wanted, found)) return failure;
    if (found[0] != '\0') {
      if (!path.Append(found)) return kPathNotFound;
    } else if (!is_last || !path.Append({utf8, utf8_length})) {
      return kPathNotFound;
    }
    if (!is_last && !path.Append("/")) return kPathNotFound;
  }
  return 0;
}
