#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "host/dir_listings_posix.h"
#include "host/dos_names.h"
#include "host/failure_codes.h"
#include "host/host_names.h"
#include "host/posix_host.h"
#include "host/slash_names.h"

namespace {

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
  if (matches.Holds(spelling)) return TakeEntryName(spelling, found);
  for (const char* name = matches.Next(); name != nullptr; name = matches.Next()) {
    if (filter.Accepts(name)) return TakeEntryName(name, found);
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
    TakeEntryName(spelling, found);
    return 0;
  }
  if (uint16_t failure = ReadListing(directory, wanted, matches)) {
    if (probe_first || !ExactEntryExistsAfterFailedRead(path, spelling)) return failure;
    TakeEntryName(spelling, found);
    return 0;
  }
  PickCandidate(matches, spelling, filter, found);
  if (is_last && found[0] != '\0') last_found_spelled_otherwise = spelling != found;
  return 0;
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

bool SpellHostName(const ShortText<>& name, HostName& out) {
  PathBuilder path{out};
  std::string_view rest;
  NameStart start = StartHostName(name, path, rest);
  if (start != NameStart::kComponents) return start == NameStart::kDevice;
  bool is_last = false;
  while (!rest.empty()) {
    std::string_view component = NextDosComponent(rest, is_last);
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
  if (start == NameStart::kTooLong) return FailLookup(out, kPathNotFound, NameFailure::kTooLong);

  while (!rest.empty()) {
    bool is_last = false;
    std::string_view component = NextDosComponent(rest, is_last);
    if (component.empty()) continue;

    char utf8[kMaxTextLength * 3];
    std::string_view spelling(utf8, SpellComponent(component, utf8));
    ShortText<> wanted(component);
    FoldDosName(wanted);
    char found[256];
    if (spelling.size() >= sizeof found) {
      return FailLookup(out, kPathNotFound, NameFailure::kTooLong);
    }
    // Only the component that a write may create is guarded against names
    // that others planted.
    NameUse lookup = is_last ? use : NameUse::kRead;
    if (uint16_t failure = FindEntry(path, spelling, wanted, lookup, is_last, found)) {
      // The errno of the directory's open or read, which FindEntry left.
      return FailLookup(out, failure, NameFailureFromPosixError(errno));
    }
    if (found[0] == '\0' && !is_last) {
      return FailLookup(out, kPathNotFound, NameFailure::kPathNotFound);
    }
    if (found[0] != '\0' && spelling != found) last_resolved_as_spelled = false;
    if (!path.Append(found[0] != '\0' ? std::string_view(found) : spelling) ||
        (!is_last && !path.Append("/"))) {
      return FailLookup(out, kPathNotFound, NameFailure::kTooLong);
    }
  }
  return 0;
}

bool IsHostSeparator(char c) { return c == '/'; }

bool NameComparisonKey(const char* path, HostName& key) { return PathAsComparisonKey(path, key); }

void ResetHostNames() {
  ResetDirListings();
  names_found_as_spelled = true;
  last_resolved_as_spelled = true;
  last_found_spelled_otherwise = false;
  LastReadOpen = HostName{};
}
