// SPDX-License-Identifier: MIT
// The one lookup of a DOS name on a host whose paths separate with "/" and
// that does not find DOS names itself (the POSIX host and the memory store):
// the walk along the name's components that names.h describes, written
// once. The walk asks its directories only these calls, which the host and
// the listings kept above it answer (host.h: HostEntryExists and the calls
// beside it, dir_listings.h; HostDirectories below hands them over):
//
//   bool EntryExists(PathBuilder& path, std::string_view spelling)
//       whether the directory `path` holds has an entry spelled `spelling`,
//       links not followed; leaves `path` as it was;
//   bool LookUpDirectory(const char* path, LookupDirectory& directory)
//       fills `directory` for the directory `path`; false when it cannot be
//       told, which the walk takes as a directory nobody else plants in;
//   bool MayUseEntry(const LookupDirectory& directory, const char* path, const char* entry)
//       whether the entry `entry` of that directory belongs to the user or
//       to the directory's owner;
//   bool MatchKeptEntries(const char* path, const ShortText<>& wanted, ListingMatches& matches)
//       when the directory `path` has a kept listing that still describes
//       it, gives its entries whose key is `wanted` and returns true;
//   uint16_t ReadEntries(const char* path, const ShortText<>& wanted, ListingMatches& matches,
//                        NameFailure& why)
//       reads the directory and gives its entries whose key is `wanted`;
//       0, or the failure when it cannot be read whole, its reason in `why`.
//
// A test hands the walk directories of its own, to see what it asks.
#ifndef KORVENAL_NAMES_SLASH_LOOKUP_H_
#define KORVENAL_NAMES_SLASH_LOOKUP_H_

#include <cstdint>
#include <string_view>

#include "host/failure_codes.h"
#include "host/host.h"
#include "host/host_names.h"
#include "host/path_builder.h"
#include "names/dir_listings.h"
#include "names/dos_names.h"
#include "names/listing_index.h"
#include "names/names.h"
#include "names/slash_names.h"
#include "text/short_text.h"

// The walk's directories as the host answers them, their listings kept for
// the run where the host can tell that they still describe them
// (dir_listings.h).
struct HostDirectories {
  // Whether kept listings that the name before found current are taken
  // without a look (dir_listings.h); whether this lookup took one so; and
  // whether the directory it asked last was read, or looked at, by it and
  // found as its listing says (not taken on trust, nor missing where a path
  // found on trust led).
  KeptListingTrust trust = KeptListingTrust::kLookFirst;
  bool took_on_trust = false;
  bool last_looked_at = false;

  static bool EntryExists(PathBuilder& path, std::string_view spelling) {
    size_t directory_end = path.length;
    if (!path.Append(spelling)) return false;
    bool exists = HostEntryExists(path.name.path);
    path.Truncate(directory_end);
    return exists;
  }
  static bool LookUpDirectory(const char* path, LookupDirectory& directory) {
    return HostLookUpDirectory(path, directory);
  }
  static bool MayUseEntry(const LookupDirectory& directory, const char* path, const char* entry) {
    return HostMayUseEntry(directory, path, entry);
  }
  bool MatchKeptEntries(const char* path, const ShortText<>& wanted, ListingMatches& matches) {
    bool on_trust = false;
    if (!MatchKeptListing(path, wanted, matches, trust, &on_trust)) return false;
    took_on_trust = took_on_trust || on_trust;
    last_looked_at = !on_trust;
    return true;
  }
  uint16_t ReadEntries(const char* path, const ShortText<>& wanted, ListingMatches& matches,
                       NameFailure& why) {
    uint16_t failure = ReadListing(path, wanted, matches, why);
    last_looked_at = failure == 0;
    return failure;
  }
};

// What the walk remembers from one lookup to the next.
struct LookupMemory {
  // Whether the last component of the latest lookups that read a directory
  // for it was found there under another spelling only, as when a list in
  // capitals names a tree in lower case. Then the next new directory is read
  // for its last component without first probing for the exact spelling:
  // the probe would fail, and the read, which follows it anyway, tells as
  // well whether the exact spelling is there.
  bool last_found_spelled_otherwise = false;
  // Whether the latest lookup took the spelling at every step.
  bool last_resolved_as_spelled = true;
};

// Which entries of another spelling a case-folded lookup may give: in a
// directory where others may plant names, a name to be written takes only
// entries of the user or of the directory's owner.
template <typename Directories>
struct SlashCandidateFilter {
  Directories& directories;
  bool active = false;
  const char* path = nullptr;
  LookupDirectory directory;

  bool Accepts(const char* entry) const {
    return !active || directories.MayUseEntry(directory, path, entry);
  }
};

// Picks, from the entries of a directory that a component's key names, the
// one spelled exactly `spelling` if there is one, else the first in byte
// order that `filter` accepts; leaves `found` empty when there are none.
// Neither weighs the candidates that come after the winner.
template <typename Filter>
void PickSlashCandidate(ListingMatches& matches, std::string_view spelling, const Filter& filter,
                   char (&found)[256]) {
  found[0] = '\0';
  if (matches.Holds(spelling)) return TakeEntryName(spelling, found);
  for (const char* name = matches.Next(); name != nullptr; name = matches.Next()) {
    if (filter.Accepts(name)) return TakeEntryName(name, found);
  }
}

inline bool IsDotSpelling(std::string_view spelling) { return spelling == "." || spelling == ".."; }

// Finds the entry of the directory `path` holds that a component names: the
// one spelled exactly `spelling` if there is one, else the first, in byte
// order, whose key equals `wanted`; `found` stays empty when none does.
// Returns 0, or the failure of a directory that cannot be read whole (an
// unread part might hold the entry that wins), with its reason in `why`. A
// kept listing answers at the cost of one look at the directory. Otherwise
// the exact spelling is tried first, so that a tree spelled as its list
// costs one probe a component, and only then is the directory read; for the
// last component, once the tree has shown that it spells it otherwise, the
// directory is read at once. A directory that cannot be read is probed all
// the same: one that may be searched but not listed gives its entries to
// those who know their names.
template <typename Directories>
uint16_t FindSlashEntry(Directories& directories, LookupMemory& memory, PathBuilder& path,
                   std::string_view spelling, const ShortText<>& wanted, NameUse use,
                   bool is_last, char (&found)[256], NameFailure& why) {
  const char* directory = path.length == 0 ? "." : path.name.path;
  SlashCandidateFilter<Directories> filter{directories, false, nullptr, {}};
  if (use == NameUse::kWrite && directories.LookUpDirectory(directory, filter.directory) &&
      filter.directory.others_may_plant) {
    filter.active = true;
    filter.path = directory;
  }
  ListingMatches matches;
  if (directories.MatchKeptEntries(directory, wanted, matches)) {
    PickSlashCandidate(matches, spelling, filter, found);
    return 0;
  }
  bool probe_first = !(is_last && memory.last_found_spelled_otherwise) || IsDotSpelling(spelling);
  if (probe_first && directories.EntryExists(path, spelling)) {
    TakeEntryName(spelling, found);
    return 0;
  }
  if (uint16_t failure = directories.ReadEntries(directory, wanted, matches, why)) {
    if (probe_first || !directories.EntryExists(path, spelling)) return failure;
    TakeEntryName(spelling, found);
    return 0;
  }
  PickSlashCandidate(matches, spelling, filter, found);
  if (is_last && found[0] != '\0') memory.last_found_spelled_otherwise = spelling != found;
  return 0;
}

// Translates `name` into a host path in `out` by the rules of names.h
// (ResolveHostName), asking `directories` for the entries on the way.
template <typename Directories>
uint16_t LookUpSlashName(Directories& directories, LookupMemory& memory, const ShortText<>& name,
                         HostName& out, NameUse use) {
  PathBuilder path{out};
  std::string_view rest;
  NameStart start = StartHostName(name, path, rest);
  memory.last_resolved_as_spelled = true;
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
    NameFailure why = NameFailure::kNone;
    if (uint16_t failure = FindSlashEntry(directories, memory, path, spelling, wanted, lookup,
                                          is_last, found, why)) {
      return FailLookup(out, failure, why);
    }
    if (found[0] == '\0' && !is_last) {
      return FailLookup(out, kPathNotFound, NameFailure::kPathNotFound);
    }
    if (found[0] != '\0' && spelling != found) memory.last_resolved_as_spelled = false;
    if (!path.Append(found[0] != '\0' ? std::string_view(found) : spelling) ||
        (!is_last && !path.Append("/"))) {
      return FailLookup(out, kPathNotFound, NameFailure::kTooLong);
    }
  }
  return 0;
}

#endif  // KORVENAL_NAMES_SLASH_LOOKUP_H_
