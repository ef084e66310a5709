// SPDX-License-Identifier: MIT
#include "names/slash_lookup.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/failure_codes.h"
#include "names/listing_index.h"
#include "names/slash_names.h"

namespace {

// Directories that answer the walk from a table and write down each call it
// makes, so that a case shows which questions a lookup asks, in what order:
// what each costs a real host in system calls.
struct TableDirectories {
  // Each directory, as the walk names it ("." or a path ending in "/"), and
  // its entries.
  std::map<std::string, std::set<std::string>> entries;
  std::set<std::string> kept;          // directories whose listing is kept
  std::set<std::string> unreadable;    // read fails with kAccessDenied
  std::set<std::string> plantable;     // sticky and writable by others
  std::set<std::string> others_own;    // "directory/entry" of another user
  std::vector<std::string> calls;
  std::string listing;
  std::vector<ListingSlot> slots;

  static std::string Joined(const char* directory, std::string_view entry) {
    std::string path = directory;
    if (path == ".") path.clear();
    return path + std::string(entry);
  }
  static std::string Parent(std::string path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
  }

  bool EntryExists(PathBuilder& path, std::string_view spelling) {
    std::string directory = path.length == 0 ? "." : path.name.path;
    calls.push_back("look " + Joined(directory.c_str(), spelling));
    if (spelling == "." || spelling == "..") return entries.count(directory) != 0;
    auto found = entries.find(directory);
    return found != entries.end() && found->second.count(std::string(spelling)) != 0;
  }
  bool LookUpDirectory(const char* path, LookupDirectory& directory) {
    calls.push_back(std::string("owner ") + path);
    directory.others_may_plant = plantable.count(path) != 0;
    directory.owner = 7;
    return true;
  }
  bool MayUseEntry(const LookupDirectory& directory, const char* path, const char* entry) {
    calls.push_back("whose " + Joined(path, entry));
    return directory.owner == 7 && others_own.count(Joined(path, entry)) == 0;
  }
  bool MatchKeptEntries(const char* path, const ShortText<>& wanted, ListingMatches& matches) {
    if (kept.count(path) == 0) return false;
    calls.push_back(std::string("kept ") + path);
    Match(path, wanted, matches);
    return true;
  }
  uint16_t ReadEntries(const char* path, const ShortText<>& wanted, ListingMatches& matches,
                       NameFailure& why) {
    calls.push_back(std::string("read ") + path);
    if (unreadable.count(path) != 0 || entries.count(path) == 0) {
      why = entries.count(path) == 0 ? NameFailure::kPathNotFound : NameFailure::kNoAccess;
      return entries.count(path) == 0 ? uint16_t{kPathNotFound} : uint16_t{kAccessDenied};
    }
    Match(path, wanted, matches);
    return 0;
  }
  void Match(const char* path, const ShortText<>& wanted, ListingMatches& matches) {
    listing.clear();
    for (const std::string& name : entries[path]) {
      char key[kMaxTextLength];
      int length = FoldName(name, key);
      if (length < 0) continue;
      std::string_view key_view(key, static_cast<size_t>(length));
      size_t at = listing.size();
      listing.resize(at + EntryBytes(name, key_view));
      WriteEntry(listing.data() + at, name, key_view);
    }
    slots.resize(entries[path].size());
    BuildIndex(listing.data(), listing.size(), slots.data());
    size_t count = 0;
    for (size_t at = 0; at < listing.size(); at += EntryBytesAt(listing.data(), at)) ++count;
    MatchIndex(listing.data(), slots.data(), count, wanted.view(), matches);
  }
};

struct Case {
  const char* label;
  std::vector<const char*> tree;  // every entry's path; a directory ends in "/"
  std::vector<const char*> names;  // looked up in turn; the last one's calls are shown
  NameUse use;
  const char* resolved;  // what the last name resolved to, or "<code>"
  std::vector<std::string> calls;
  std::vector<const char*> kept = {};
  std::vector<const char*> plantable = {};
  std::vector<const char*> others_own = {};
  std::vector<const char*> unreadable = {};
};

TableDirectories DirectoriesOf(const Case& row) {
  TableDirectories directories;
  directories.entries["."];
  for (std::string path : row.tree) {
    if (path.back() == '/') directories.entries[path];
    std::string entry = path.back() == '/' ? path.substr(0, path.size() - 1) : path;
    std::string parent = TableDirectories::Parent(entry);
    directories.entries[parent].insert(entry.substr(parent == "." ? 0 : parent.size()));
  }
  for (const char* path : row.kept) directories.kept.insert(path);
  for (const char* path : row.plantable) directories.plantable.insert(path);
  for (const char* path : row.others_own) directories.others_own.insert(path);
  for (const char* path : row.unreadable) directories.unreadable.insert(path);
  return directories;
}

// A tree spelled as its list costs a look a component and nothing else; a
// tree spelled otherwise one read a directory where the look fails, and,
// once it has shown that, no failing look for a last component; a kept
// listing answers alone; a name written into a directory where others plant
// names takes no other user's entry of another spelling; a directory that
// cannot be read fails the lookup, unless it is searched for a last
// component it holds as spelled.
const Case kCases[] = {
    {"spelled as listed", {"A/", "A/B"}, {"A\\B"}, NameUse::kRead, "A/B",
     {"look A", "look A/B"}},
    {"spelled otherwise", {"a/", "a/b", "a/B2"}, {"A\\B"}, NameUse::kRead, "a/b",
     {"look A", "read .", "look a/B", "read a/"}},
    {"otherwise again: the last component read at once",
     {"a/", "a/b", "c/", "c/d"}, {"A\\B", "C\\D"}, NameUse::kRead, "c/d",
     {"look C", "read .", "read c/"}},
    {"otherwise, then as spelled: found by the read", {"a/", "a/b", "C/", "C/D"},
     {"A\\B", "C\\D"}, NameUse::kRead, "C/D", {"look C", "read C/"}},
    {"exact spelling wins over byte order", {"x/", "x/AB", "x/Ab", "x/ab"}, {"x\\Ab"},
     NameUse::kRead, "x/Ab", {"look x", "look x/Ab"}},
    {"first in byte order", {"x/", "x/aB", "x/ab"}, {"x\\AB"}, NameUse::kRead, "x/aB",
     {"look x", "look x/AB", "read x/"}},
    {"kept listing answers alone", {"a/", "a/b"}, {"A\\B"}, NameUse::kRead, "a/b",
     {"kept .", "kept a/"}, {".", "a/"}},
    {"nothing matches the last: as spelled", {"a/"}, {"a\\New"}, NameUse::kWrite, "a/New",
     {"look a", "owner a/", "look a/New", "read a/"}},
    {"a directory on the way is missing", {"a/"}, {"b\\c"}, NameUse::kRead, "<3>",
     {"look b", "read ."}},
    {"others' entry of another spelling is no candidate to write",
     {"t/", "t/report", "t/REPORT2"}, {"t\\REPORT"}, NameUse::kWrite, "t/REPORT",
     {"look t", "owner t/", "look t/REPORT", "read t/", "whose t/report"}, {}, {"t/"},
     {"t/report"}},
    {"others' entry is still read", {"t/", "t/report"}, {"t\\REPORT"}, NameUse::kRead,
     "t/report", {"look t", "look t/REPORT", "read t/"}, {}, {"t/"}, {"t/report"}},
    {"one's own entry is written", {"t/", "t/report"}, {"t\\REPORT"}, NameUse::kWrite,
     "t/report", {"look t", "owner t/", "look t/REPORT", "read t/", "whose t/report"}, {},
     {"t/"}},
    {"unreadable directory fails", {"s/", "s/f"}, {"s\\F"}, NameUse::kRead, "<5>",
     {"look s", "look s/F", "read s/"}, {}, {}, {}, {"s/"}},
    {"unreadable directory searched as spelled after a read first",
     {"a/", "a/b", "s/", "s/F"}, {"A\\B", "s\\F"}, NameUse::kRead, "s/F",
     {"look s", "read s/", "look s/F"}, {}, {}, {}, {"s/"}},
};

TEST(SlashLookup, AsksTheHostOnlyWhatEachStepNeeds) {
  for (const Case& row : kCases) {
    TableDirectories directories = DirectoriesOf(row);
    LookupMemory memory;
    std::string resolved;
    for (const char* name : row.names) {
      directories.calls.clear();
      HostName host;
      uint16_t failure = LookUpSlashName(directories, memory, ShortText<>(name), host, row.use);
      resolved = failure == 0 ? host.path : "<" + std::to_string(failure) + ">";
    }
    EXPECT_EQ(resolved, row.resolved) << row.label;
    EXPECT_EQ(directories.calls, row.calls) << row.label;
  }
}

}  // namespace
