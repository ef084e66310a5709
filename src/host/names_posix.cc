#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "host/dir_listings_posix.h"
#include "host/dos_names.h"
#include "host/drive_map.h"
#include "host/failure_codes.h"
#include "host/host_names.h"
#include "host/posix_host.h"
#include "host/slash_paths.h"
#include "text/cp437.h"

namespace {

// Copies `name` into `found`, NUL-terminated.
void TakeName(std::string_view name, char (&found)[256]) {
  std::memcpy(found, name.data(), name.size());
  found[name.size()] = '\0';
}

// Which entries of another spelling a case-folded lookup may give: in a
// directory where others may plant names, a name to be written takes only
// entries of the user or of the directory's owner.
struct CandidateFilter {
  bool active = false;
  const char* directory = nullptr;
  struct stat directory_info = {};

  bool Accepts(const char* entry) const {
    if (!active) return true;
    char path[kHostNameSize];
    int length = std::snprintf(path, sizeof path, "%s/%s", directory, entry);
    struct stat info;
    return length > 0 && static_cast<size_t>(length) < sizeof path && lstat(path, &info) == 0 &&
           MayUseEntryIn(directory_info, info.st_uid);
  }
};

// Picks, from the entries of a directory that a component's key names, the
// one spelled exactly `spelling` if there is one, else the first in byte
// order that `filter` accepts; leaves `found` empty when there are none.
// Neither weighs the candidates that come after the winner.
void PickCandidate(ListingMatches& matches, std::string_view spelling,
                   const CandidateFilter& filter, char (&found)[256]) {
  found[0] = '\0';
  if (matches.Holds(spelling)) return TakeName(spelling, found);
  for (const char* name = matches.Next(); name != nullptr; name = matches.Next()) {
    if (filter.Accepts(name)) return TakeName(name, found);
  }
}

// Whether the directory `path` holds has an entry spelled `spelling`.
bool ExactEntryExists(PathBuilder& path, std::string_view spelling) {
  size_t directory_end = path.length;
  if (!path.Append(spelling)) return false;
  struct stat exact;
  bool exists = lstat(path.name.path, &exact) == 0;
  path.Truncate(directory_end);
  return exists;
}

// Whether the last component of the latest lookups that read a directory
// for it was found there under another spelling only, as when a list in
// capitals names a tree in lower case. Then the next new directory is read
// for its last component without first probing for the exact spelling: the
// probe would fail, and the read, which follows it anyway, tells as well
// whether the exact spelling is there.
constinit bool last_found_spelled_otherwise = false;

bool IsDotEntry(std::string_view spelling) { return spelling == "." || spelling == ".."; }

// Probes for `spelling` in the directory `path` holds, leaving errno as it
// was: the failure a lookup reports is that of the directory's read.
bool ExactEntryExistsAfterFailedRead(PathBuilder& path, std::string_view spelling) {
  int read_error = errno;
  bool exists = ExactEntryExists(path, spelling);
  errno = read_error;
  return exists;
}

// Finds the entry of the directory `path` holds that a component names: the
// one spelled exactly `spelling` if there is one, else the first, in byte
// order, whose key equals `wanted`; `found` stays empty when none does.
// Returns 0, or the failure of a directory that cannot be read whole (an
// unread part might hold the entry that wins). A kept listing answers at the
// cost of one stat. Otherwise the exact spelling is tried first, so that a
// tree spelled as its list costs one probe a component, and only then is the
// directory read; for the last component, once the tree has shown that it
// spells it otherwise, the directory is read at once. A directory that
// cannot be read is probed all the same: one that may be searched but not
// listed gives its entries to those who know their names.
uint16_t FindEntry(PathBuilder& path, std::string_view spelling, const ShortText<>& wanted,
                   NameUse use, bool is_last, char (&found)[256]) {
  const char* directory = path.length == 0 ? "." : path.name.path;
  CandidateFilter filter;
  if (use == NameUse::kWrite && stat(directory, &filter.directory_info) == 0 &&
      OthersMayPlantIn(filter.directory_info)) {
    filter.active = true;
    filter.directory = directory;
  }
  ListingMatches matches;
  if (MatchKeptListing(directory, wanted, matches)) {
    PickCandidate(matches, spelling, filter, found);
    return 0;
  }
  bool probe_first = !(is_last && last_found_spelled_otherwise) || IsDotEntry(spelling);
  if (probe_first && ExactEntryExists(path, spelling)) {
    TakeName(spelling, found);
    return 0;
  }
  if (uint16_t failure = ReadListing(directory, wanted, matches)) {
    if (probe_first || !ExactEntryExistsAfterFailedRead(path, spelling)) return failure;
    TakeName(spelling, found);
    return 0;
  }
  PickCandidate(matches, spelling, filter, found);
  if (is_last && found[0] != '\0') last_found_spelled_otherwise = spelling != found;
  return 0;
}

// Fails the lookup with `code`, for `why`.
uint16_t Fail(HostName& out, uint16_t code, NameFailure why) {
  out.resolved = false;
  out.failure = why;
  return code;
}

}  // namespace

constinit HostName LastReadOpen{};

namespace {
constinit bool names_found_as_spelled = true;
// Whether the latest ResolveHostName took the spelling at every step.
constinit bool last_resolved_as_spelled = true;
}  // namespace

bool NamesFoundAsSpelled() { return names_found_as_spelled; }

void NoteNameFoundAsSpelled() { names_found_as_spelled = last_resolved_as_spelled; }

namespace {

// How a name's translation begins, before its components.
enum class NameStart : uint8_t { kComponents, kDevice, kTooLong };

// Clears `out`, puts in front what comes before the components of `name` (a
// mapped drive's directory, the root) and leaves the components in `rest`;
// a device name gives its host path whole.
NameStart StartHostName(const ShortText<>& name, PathBuilder& path, std::string_view& rest) {
  HostName& out = path.name;
  out.path[0] = '\0';
  out.device = false;
  out.resolved = true;  // until a failure says otherwise
  out.failure = NameFailure::kNone;
  DosName dos = SplitDrive(name.view());
  rest = dos.rest;
  const char* drive_directory = dos.drive != '\0' ? MappedDriveDirectory(dos.drive) : nullptr;
  DosDevice device = DosDeviceOf(rest);
  out.device = device != DosDevice::kNone;
  if (device == DosDevice::kNul) return path.Append("/dev/null"), NameStart::kDevice;
  if (device == DosDevice::kCon) return path.Append("/dev/tty"), NameStart::kDevice;
  if (drive_directory != nullptr) {
    // A mapped drive has no current directory of its own: "C:X" and "C:\X"
    // are both below the drive's directory.
    if (!path.Append(drive_directory) || !path.Append("/")) return NameStart::kTooLong;
  } else if (!rest.empty() && IsDosSeparator(rest[0])) {
    path.Append("/");
  }
  return NameStart::kComponents;
}

// Takes the next non-empty component off `rest` ("" when none is left) and
// says whether it is the last.
std::string_view NextComponent(std::string_view& rest, bool& is_last) {
  std::string_view component;
  while (component.empty() && !rest.empty()) {
    size_t cut = 0;
    while (cut < rest.size() && !IsDosSeparator(rest[cut])) ++cut;
    component = rest.substr(0, cut);
    rest.remove_prefix(cut < rest.size() ? cut + 1 : cut);
  }
  is_last = rest.find_first_not_of("\\/") == std::string_view::npos;
  return component;
}

// `component` in UTF-8, as the host spells it; its length.
size_t SpellComponent(std::string_view component, char (&utf8)[kMaxTextLength * 3]) {
  size_t utf8_length = 0;
  for (char c : component)
    utf8_length += Cp437ToUtf8(static_cast<unsigned char>(c), utf8 + utf8_length);
  return utf8_length;
}

}  // namespace

bool SpellHostName(const ShortText<>& name, HostName& out) {
  PathBuilder path{out};
  std::string_view rest;
  NameStart start = StartHostName(name, path, rest);
  if (start != NameStart::kComponents) return start == NameStart::kDevice;
  bool is_last = false;
  while (!rest.empty()) {
    std::string_view component = NextComponent(rest, is_last);
    if (component.empty()) break;
    char utf8[kMaxTextLength * 3];
    if (!path.Append(std::string_view(utf8, SpellComponent(component, utf8))) ||
        (!is_last && !path.Append("/"))) {
      return false;
    }
  }
  return true;
}

uint16_t ResolveHostName(const ShortText<>& name, HostName& out, NameUse use) {
  PathBuilder path{out};
  std::string_view rest;
  NameStart start = StartHostName(name, path, rest);
  last_resolved_as_spelled = true;
  if (start == NameStart::kDevice) return 0;
  if (start == NameStart::kTooLong) return Fail(out, kPathNotFound, NameFailure::kTooLong);

  while (!rest.empty()) {
    bool is_last = false;
    std::string_view component = NextComponent(rest, is_last);
    if (component.empty()) continue;

    char utf8[kMaxTextLength * 3];
    std::string_view spelling(utf8, SpellComponent(component, utf8));
    ShortText<> wanted(component);
    UpperText(wanted);
    char found[256];
    if (spelling.size() >= sizeof found) return Fail(out, kPathNotFound, NameFailure::kTooLong);
    // Only the component that a write may create is guarded against names
    // that others planted.
    NameUse lookup = is_last ? use : NameUse::kRead;
    if (uint16_t failure = FindEntry(path, spelling, wanted, lookup, is_last, found)) {
      // The errno of the directory's open or read, which FindEntry left.
      return Fail(out, failure, NameFailureFromPosixError(errno));
    }
    if (found[0] == '\0' && !is_last) return Fail(out, kPathNotFound, NameFailure::kPathNotFound);
    if (found[0] != '\0' && spelling != found) last_resolved_as_spelled = false;
    if (!path.Append(found[0] != '\0' ? std::string_view(found) : spelling) ||
        (!is_last && !path.Append("/"))) {
      return Fail(out, kPathNotFound, NameFailure::kTooLong);
    }
  }
  return 0;
}

bool IsHostSeparator(char c) { return c == '/'; }

bool NameComparisonKey(const char* path, HostName& key) {
  size_t length = std::strlen(path);
  if (length >= sizeof key.path) return false;
  std::memcpy(key.path, path, length + 1);
  return true;
}

void ResetHostNames() {
  ResetDirListings();
  names_found_as_spelled = true;
  last_resolved_as_spelled = true;
  last_found_spelled_otherwise = false;
  LastReadOpen = HostName{};
}
