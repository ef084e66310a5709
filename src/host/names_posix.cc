#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>

#include "host/drive_map.h"
#include "host/failure_codes.h"
#include "host/host_names.h"
#include "host/posix.h"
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

// Keeps `found` the first, in byte order, of the entries in `records` (as
// getdents64 gives them) whose key equals `wanted`.
void MatchRecords(const char* records, size_t size, const ShortText<>& wanted, char (&found)[256]) {
  ShortText<> key;
  for (size_t at = 0; at < size;) {
    const auto* entry = reinterpret_cast<const dirent64*>(records + at);
    at += entry->d_reclen;
    std::string_view entry_name = entry->d_name;
    if (entry_name == "." || entry_name == ".." || entry_name.size() >= sizeof found) continue;
    if (!FoldedKey(entry_name, key) || !TextEquals(key, wanted)) continue;
    if (found[0] != '\0' && std::strcmp(entry->d_name, found) >= 0) continue;
    std::memcpy(found, entry->d_name, entry_name.size() + 1);
  }
}

// A list names its directories side by side, so the same parent is searched
// once per line. The last few listings read are kept, each valid while its
// directory has the same identity and times. A directory's times are as
// coarse as its file system's (two seconds on FAT), so a change right after
// the listing was read could leave them as they were: only a directory that
// has not changed for longer than that is kept.
struct Listing {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified = {};
  timespec changed = {};
  unsigned last_use = 0;  // 0: the slot is empty
  size_t size = 0;
  alignas(dirent64) char records[32 * 1024];
};
constexpr int kListingsKept = 4;
constexpr time_t kSettledSeconds = 3;
Listing listings[kListingsKept];
unsigned listing_uses = 0;
// Where a directory's listing is read to, a part at a time.
alignas(dirent64) char read_records[32 * 1024];

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool Describes(const Listing& listing, const struct stat& info) {
  return listing.last_use != 0 && listing.device == info.st_dev && listing.inode == info.st_ino &&
         SameTime(listing.modified, info.st_mtim) && SameTime(listing.changed, info.st_ctim);
}

Listing* KeptListing(const char* directory) {
  struct stat info;
  if (stat(directory, &info) != 0) return nullptr;
  for (Listing& listing : listings) {
    if (Describes(listing, info)) return &listing;
  }
  return nullptr;
}

bool Settled(const struct stat& info) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  time_t settled_before = now.tv_sec - kSettledSeconds;
  return info.st_mtim.tv_sec < settled_before && info.st_ctim.tv_sec < settled_before;
}

// The slot a fresh listing goes into, the one used longest ago; none for a
// directory that changed a moment ago.
Listing* SlotForListing(const struct stat& info) {
  if (!Settled(info)) return nullptr;
  Listing* oldest = &listings[0];
  for (Listing& listing : listings) {
    if (listing.last_use < oldest->last_use) oldest = &listing;
  }
  *oldest = Listing{};
  oldest->device = info.st_dev;
  oldest->inode = info.st_ino;
  oldest->modified = info.st_mtim;
  oldest->changed = info.st_ctim;
  return oldest;
}

// Reads the listing of the open directory `handle` and matches it, keeping
// it for later lookups when it fits a slot.
uint16_t ReadAndMatch(int handle, const ShortText<>& wanted, char (&found)[256]) {
  struct stat info;
  Listing* kept = fstat(handle, &info) == 0 ? SlotForListing(info) : nullptr;
  char* records = read_records;
  for (;;) {
    ssize_t got = getdents64(handle, records, sizeof read_records);
    if (got == 0) break;
    if (got < 0) {
      if (RetryAfterInterrupt(errno)) continue;
      return FailureFromHostError(errno, Transfer::kRead);
    }
    MatchRecords(records, static_cast<size_t>(got), wanted, found);
    if (kept != nullptr && kept->size + got <= sizeof kept->records) {
      std::memcpy(kept->records + kept->size, records, static_cast<size_t>(got));
      kept->size += static_cast<size_t>(got);
    } else {
      kept = nullptr;  // too large to keep: read anew next time
    }
  }
  if (kept != nullptr) kept->last_use = ++listing_uses;
  return 0;
}

// Finds the entry of the directory `path` holds that a component names: the
// one spelled exactly `spelling` if there is one, else the first, in byte
// order, whose key equals `wanted`; `found` stays empty when none does.
// Returns 0, or the failure of a directory that cannot be read whole: an
// unread part might hold the entry that wins. The exact spelling is tried
// first, so a tree spelled as its list costs one lookup a component.
// Listings are read into fixed storage (opendir would allocate a stream on
// the heap at every lookup).
uint16_t FindEntry(PathBuilder& path, std::string_view spelling, const ShortText<>& wanted,
                   char (&found)[256]) {
  size_t directory_end = path.length;
  if (!path.Append(spelling)) return kPathNotFound;
  struct stat exact;
  bool exists = lstat(path.name.path, &exact) == 0;
  path.Truncate(directory_end);
  if (exists) {
    std::memcpy(found, spelling.data(), spelling.size());
    found[spelling.size()] = '\0';
    return 0;
  }
  found[0] = '\0';
  const char* directory = path.length == 0 ? "." : path.name.path;
  if (Listing* listing = KeptListing(directory)) {
    listing->last_use = ++listing_uses;
    MatchRecords(listing->records, listing->size, wanted, found);
    return 0;
  }
  int handle;
  do {
    handle = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (handle < 0 && RetryAfterInterrupt(errno));
  if (handle < 0) return FailureFromHostError(errno, Transfer::kRead);
  uint16_t failure = ReadAndMatch(handle, wanted, found);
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
  const char* drive_directory = nullptr;
  if (rest.size() >= 2 && rest[1] == ':' && IsDriveLetter(rest[0])) {
    drive_directory = MappedDriveDirectory(rest[0]);
    rest.remove_prefix(2);
  }
  // After the drive letter, so that "C:NUL" is the device too.
  ShortText<> last = LastComponent(rest);
  if (IsDeviceName(last, "NUL")) return path.Append("/dev/null"), 0;
  if (IsDeviceName(last, "CON")) return path.Append("/dev/tty"), 0;
  if (drive_directory != nullptr) {
    // A mapped drive has no current directory of its own: "C:X" and "C:\X"
    // are both below the drive's directory.
    if (!path.Append(drive_directory) || !path.Append("/")) return kPathNotFound;
  } else if (!rest.empty() && IsSeparator(rest[0])) {
    path.Append("/");
  }

  while (!rest.empty()) {
    size_t cut = 0;
    while (cut < rest.size() && !IsSeparator(rest[cut])) ++cut;
    std::string_view component = rest.substr(0, cut);
    rest.remove_prefix(cut < rest.size() ? cut + 1 : cut);
    if (component.empty()) continue;
    bool is_last = rest.find_first_not_of("\\/") == std::string_view::npos;

    char utf8[kMaxTextLength * 3];
    size_t utf8_length = 0;
    for (char c : component)
      utf8_length += Cp437ToUtf8(static_cast<unsigned char>(c), utf8 + utf8_length);

    std::string_view spelling(utf8, utf8_length);
    ShortText<> wanted(component);
    UpperText(wanted);
    char found[256];
    if (spelling.size() >= sizeof found) return kPathNotFound;
    if (uint16_t failure = FindEntry(path, spelling, wanted, found)) return failure;
    if (found[0] != '\0') {
      if (!path.Append(found)) return kPathNotFound;
    } else if (!is_last || !path.Append(spelling)) {
      return kPathNotFound;
    }
    if (!is_last && !path.Append("/")) return kPathNotFound;
  }
  return 0;
}

HostEntryKind KindOfHostEntry(const HostName& name) {
  struct stat info;
  if (stat(name.path, &info) != 0) return HostEntryKind::kMissing;
  if (S_ISREG(info.st_mode)) return HostEntryKind::kFile;
  return S_ISDIR(info.st_mode) ? HostEntryKind::kDirectory : HostEntryKind::kOther;
}

void ResetHostNames() {
  for (Listing& listing : listings) listing = Listing{};
  listing_uses = 0;
  std::memset(read_records, 0, sizeof read_records);
}
