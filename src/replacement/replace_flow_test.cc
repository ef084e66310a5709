// SPDX-License-Identifier: MIT
// The replacement's flow over a host that answers as each case says and
// writes down every call it is asked, in order: the steps of a replacement,
// what each answer of the host leads to, and what every end of the run
// removes.
#include "replacement/replace_flow.h"

#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "replacement/replacement_name.h"

namespace {

// What the host answers, and what it was asked.
struct Script {
  HostWriteTarget::Kind kind = HostWriteTarget::Kind::kRegular;
  uint64_t links = 1;
  // The flow asks for an unnamed file first, so with this default a case goes straight to the
  // unnamed path. A case that wants the named path has to answer kNotHere here.
  HostCreation unnamed = HostCreation::kCreated;
  std::vector<HostCreation> named;  // one answer per named creation, then kCreated
  // Handed out as `failure` with each named creation, but it decides something only once the
  // attempts have run out: 0 makes the flow write in place, and anything else becomes the error of
  // the open.
  uint16_t all_names_taken = 0;     // the host's failure when every name is taken
  bool claimed = true;
  HostCreation carried = HostCreation::kCreated;
  HostCreation probed = HostCreation::kCreated;
  bool directory_takes_new_files = true;
  uint16_t flushed = 0;
  uint16_t renamed = 0;
  std::vector<HostCreation> named_at_commit;  // one answer per naming, then kCreated
  // Nothing takes an entry out again, not even a sweep, so a file listed here is met a second time
  // by the sweep after the commit.
  std::vector<std::string> entries;           // what the directory holds
  // One answer for all of `entries`. False makes the flow treat what holds the fixed name as no
  // leftover, so it is neither swept nor tried again.
  bool entries_plain = true;
  std::string log;

  // Calls are joined by single spaces with none at either end. Expected logs are compared whole,
  // so a literal split over lines has to keep the space at the break.
  void Note(const std::string& call) { log += log.empty() ? call : " " + call; }
};

// The calls the flow asks, as the script answers them. A name the flow makes
// is written as "fixed" when it is the report's fixed name, as "mark" when it
// is a drawn name of the program's mark for the entry.
struct ScriptedCalls {
  // The flow keeps its own copy of the calls. The pointer lets that copy read the answers and
  // write the log of the script the test holds, which must outlive the flow.
  Script* script;

  // The fixed name is compared first, so it reads "fixed" even if it would also pass as a name of
  // the mark. A name that is neither comes back as it is, so a look at a stranger's file would
  // show in the log under its own name.
  static std::string NameOf(const HostWriteTarget& target, const char* name) {
    char fixed[kReplacementNameSize];
    MakeFixedReplacementName(target.entry, fixed);
    if (std::strcmp(name, fixed) == 0) return "fixed";
    return IsReplacementNameOf(name, target.entry) ? "mark" : name;
  }

  uint16_t LookAtWriteTarget(const HostName&, HostWriteTarget& target) {
    script->Note("look");
    target.kind = script->kind;
    target.links = script->links;
    // The same identity for each look, so a test can make the target one of the kept files by
    // passing {1, 2, true}.
    target.identity = {1, 2, true};
    // Any value from 0 up would do: it marks the directory as held, which is what makes
    // LetGoOfWriteTarget write to the log.
    target.directory = 7;
    // With this entry the fixed name is ".TOP.ANS.korvenal-new", the name the cases put in
    // `entries`.
    std::strcpy(target.entry, "TOP.ANS");
    return 0;
  }
  void LetGoOfWriteTarget(HostWriteTarget& target) {
    // Logged only while the directory is held, so "let-go" stands for a real release. The flow
    // sets `directory` to -1 in the copy that gives up ownership, and a directory released twice
    // through the same target shows once.
    if (target.directory >= 0) script->Note("let-go");
    target.directory = -1;
  }
  uint16_t OpenInPlace(const HostWriteTarget&, InPlaceOpen how, HostHandle& handle,
                       HandleKind& kind) {
    // The flow passes kOverwriting when the report was wanted whole and had to give way, and
    // kTruncating when it was wanted in place from the start.
    script->Note(how == InPlaceOpen::kOverwriting  ? "open-overwriting"
                 : how == InPlaceOpen::kTruncating ? "open-truncating"
                                                   : "open-looking");
    // Differs from the 30 of an unnamed new file and the 31 of a named one, so the three kinds of
    // open give different handles.
    handle = 40;
    kind = HandleKind::kRegularFile;
    return 0;
  }
  void NameSeedParts(uint64_t& process, uint64_t& time) {
    // Fixed parts of the seed leave the attempt number as the only thing that varies between drawn
    // names, so a run repeats exactly.
    process = 1;
    time = 2;
  }
  HostCreation CreateUnnamedBeside(HostWriteTarget&, HostNewFile& file, uint16_t& failure) {
    script->Note("create-unnamed");
    // `failure` is set for kFailed alone. kRefused and kNotHere are no errors to the flow: the
    // first leads to writing in place, the second to a named creation.
    if (script->unnamed == HostCreation::kFailed) failure = 28;
    if (script->unnamed == HostCreation::kCreated) file = HostNewFile{30, true, -1};
    return script->unnamed;
  }
  HostCreation CreateNamedBeside(HostWriteTarget& target, const char* name, HostNewFile& file,
                                 uint16_t& failure) {
    script->Note("create-" + NameOf(target, name));
    // Written before the answer is picked, so after the last taken name this value is what
    // CreateNamed reads to choose between kRefused and kFailed.
    failure = script->all_names_taken;
    HostCreation answer = HostCreation::kCreated;
    if (!script->named.empty()) {
      // Answers are used up from the front, one per attempt. With {kNameTaken} the first creation
      // finds the name taken and the second, the list now empty, succeeds.
      answer = script->named.front();
      script->named.erase(script->named.begin());
    }
    if (answer == HostCreation::kCreated) file = HostNewFile{31, true, -1};
    if (answer == HostCreation::kFailed) failure = 29;
    return answer;
  }
  bool ClaimNewFile(const HostWriteTarget&, const char*, HostNewFile&) {
    script->Note("claim");
    return script->claimed;
  }
  HostCreation CarryAttributes(const HostNewFile&, const HostWriteTarget&, uint16_t& failure) {
    script->Note("carry");
    // kRefused leaves `failure` alone and sends the report in place, while kFailed makes this 5
    // the result of the open.
    if (script->carried == HostCreation::kFailed) failure = 5;
    return script->carried;
  }
  HostCreation ProbeCreateBeside(HostWriteTarget&, uint16_t& failure) {
    script->Note("probe-create");
    if (script->probed == HostCreation::kFailed) failure = 5;
    return script->probed;
  }
  bool DirectoryTakesNewFiles(const HostWriteTarget&) {
    // The flow asks this after a refused probe of an existing target, to tell a directory that
    // takes no new file from attributes that cannot be kept. For a new report the question is
    // skipped.
    script->Note("ask-directory");
    return script->directory_takes_new_files;
  }
  uint16_t ProbeOpenInPlace(const HostWriteTarget&) {
    script->Note("probe-open");
    return 0;
  }
  uint16_t FlushNewFile(const HostNewFile&) {
    script->Note("flush");
    return script->flushed;
  }
  HostCreation NameNewFile(const HostNewFile&, const HostWriteTarget& target, const char* name,
                           uint16_t&) {
    script->Note("name-" + NameOf(target, name));
    HostCreation answer = HostCreation::kCreated;
    // Works as `named` does at creation, but for the names tried within the commit. kNameTaken
    // leads through the same look at the fixed name.
    if (!script->named_at_commit.empty()) {
      answer = script->named_at_commit.front();
      script->named_at_commit.erase(script->named_at_commit.begin());
    }
    return answer;
  }
  uint16_t CloseBeforeRename(HostNewFile& file, bool renaming) {
    // `renaming` is false once an earlier step of the commit has failed, or when the new file is
    // dropped at the open. The two words show which way the flow had decided before the close.
    script->Note(renaming ? "close-to-rename" : "close");
    file.open = false;
    return 0;
  }
  uint16_t RenameOver(HostNewFile&, const HostWriteTarget& target, const char* name, bool&,
                      HostHandle&) {
    // The busy flag and the handle to read stay as the flow set them, false and -1, so the commit
    // goes by the returned value alone and does not turn to OverwriteWith.
    script->Note("rename-" + NameOf(target, name));
    return script->renamed;
  }
  void RemoveNewFile(HostNewFile&, const HostWriteTarget& target, const char* name) {
    script->Note("remove-" + NameOf(target, name));
  }
  void DropClaim(HostNewFile&) { script->Note("drop-claim"); }
  uint16_t OverwriteWith(HostHandle, const HostWriteTarget&) {
    script->Note("overwrite");
    return 0;
  }
  uint16_t FlushDirectory(const HostWriteTarget&) {
    script->Note("flush-directory");
    return 0;
  }
  bool LookAtEntry(const HostWriteTarget& target, HostListedEntry& entry) {
    // The flow has already put the name it asks about into `entry`; only the remaining fields are
    // the host's to fill.
    script->Note("look-at-" + NameOf(target, entry.name));
    entry.plain_file = script->entries_plain;
    for (const std::string& name : script->entries) {
      if (name == entry.name) return true;
    }
    // False means the name is free. The flow then tries the fixed name once more, without asking
    // for a removal.
    return false;
  }
  void RemoveUnheld(const HostWriteTarget& target, const HostListedEntry& entry) {
    // Logs the offer and leaves `entries` as it is, which is why a case with a leftover shows
    // "sweep-fixed" both at the naming and after the commit.
    script->Note("sweep-" + NameOf(target, entry.name));
  }
  // The brackets in the log enclose the calls made while the ending signals are held. They nest
  // when the commit removes the new file inside its own hold, and "( )" is a removal that found no
  // name to remove.
  void HoldEndingSignals(HostSignalsHeld&) { script->Note("("); }
  void ReleaseEndingSignals(const HostSignalsHeld&) { script->Note(")"); }
};

struct Flow {
  // Declared before `flow`, which is built with its address. For the same reason a Flow must not
  // be copied or moved: the copy would still write to the first one's script.
  Script script;
  ReplaceFlow<ScriptedCalls> flow{ScriptedCalls{&script}};
  HostName name{};
  HostHandle handle = -1;
  HandleKind kind = HandleKind::kOther;

  // `way` goes in as the way wanted and comes back as the way used. Handle and kind land in the
  // members, so a second open replaces the first one's handle.
  uint16_t Open(WriteWay& way, const HostFileIdentity* keep = nullptr, size_t keep_count = 0) {
    return flow.OpenToWrite(name, keep, keep_count, way, handle, kind);
  }
};

struct ReplacementCase {
  const char* what;
  void (*arrange)(Script&);
  // An open that fails leaves `way` as it was wanted, so the failing rows expect kWhole although
  // nothing was created.
  WriteWay way_used;
  uint16_t opened;
  // Compared only where the open succeeded with kWhole; the other rows carry 0 here.
  uint16_t committed;
  // Null where the log would repeat itself for each attempt: the test then counts the attempts
  // instead.
  const char* calls;
};

// A report wanted whole, opened and, where it is replaced, committed: the
// calls the host is asked, in order.
const ReplacementCase kReplacements[] = {
    {"an unnamed new file is named just before the rename", [](Script&) {}, WriteWay::kWhole, 0, 0,
     "look create-unnamed carry flush ( name-fixed close-to-rename rename-fixed drop-claim ) "
     "flush-directory look-at-fixed ( ) let-go"},
    {"a new report carries nothing", [](Script& s) { s.kind = HostWriteTarget::Kind::kNew; },
     WriteWay::kWhole, 0, 0,
     "look create-unnamed flush ( name-fixed close-to-rename rename-fixed drop-claim ) "
     "flush-directory look-at-fixed ( ) let-go"},
    {"without unnamed files the new file is made and claimed under the fixed name",
     [](Script& s) { s.unnamed = HostCreation::kNotHere; }, WriteWay::kWhole, 0, 0,
     "look create-unnamed ( create-fixed ) claim carry flush ( close-to-rename rename-fixed "
     "drop-claim ) flush-directory look-at-fixed ( ) let-go"},
    {"the fixed name taken by what is gone at the look is tried again",
     [](Script& s) {
       s.unnamed = HostCreation::kNotHere;
       // No entry is listed, so the look finds the name free and attempt 1 uses the fixed name
       // again.
       s.named = {HostCreation::kNameTaken};
     },
     WriteWay::kWhole, 0, 0,
     "look create-unnamed ( create-fixed ) look-at-fixed ( create-fixed ) claim carry flush ( "
     "close-to-rename rename-fixed drop-claim ) flush-directory look-at-fixed ( ) let-go"},
    {"a killed run's file under the fixed name is swept, and the name taken",
     [](Script& s) {
       s.unnamed = HostCreation::kNotHere;
       s.named = {HostCreation::kNameTaken};
       // This is the fixed name for TOP.ANS, so the look finds it, the flow offers it for removal,
       // and attempt 1 asks for the same name.
       s.entries = {".TOP.ANS.korvenal-new"};
     },
     WriteWay::kWhole, 0, 0,
     "look create-unnamed ( create-fixed ) look-at-fixed sweep-fixed ( create-fixed ) claim carry "
     "flush ( close-to-rename rename-fixed drop-claim ) flush-directory look-at-fixed sweep-fixed "
     "( ) let-go"},
    {"the fixed name held by what is no leftover gives way to a drawn name",
     [](Script& s) {
       s.unnamed = HostCreation::kNotHere;
       s.named = {HostCreation::kNameTaken};
       s.entries = {".TOP.ANS.korvenal-new"};
       // What is not a plain file is no leftover: attempt 0 is followed by attempt 2, the first
       // with a drawn name, and the sweep after the commit looks but removes nothing.
       s.entries_plain = false;
     },
     WriteWay::kWhole, 0, 0,
     "look create-unnamed ( create-fixed ) look-at-fixed ( create-mark ) claim carry flush ( "
     "close-to-rename rename-mark drop-claim ) flush-directory look-at-fixed ( ) let-go"},
    {"the fixed name taken again after the sweep, as by a live run, gives way to a drawn name",
     [](Script& s) {
       s.unnamed = HostCreation::kNotHere;
       // Only the first taken name leads to a look. Attempt 1, taken as well, goes on to attempt 2
       // and its drawn name with no second look between them.
       s.named = {HostCreation::kNameTaken, HostCreation::kNameTaken};
       s.entries = {".TOP.ANS.korvenal-new"};
     },
     WriteWay::kWhole, 0, 0,
     "look create-unnamed ( create-fixed ) look-at-fixed sweep-fixed ( create-fixed ) ( "
     "create-mark ) claim carry flush ( close-to-rename rename-mark drop-claim ) flush-directory "
     "look-at-fixed sweep-fixed ( ) let-go"},
    {"an unnamed new file meets a killed run's file under the fixed name at its naming",
     [](Script& s) {
       // The naming runs within the commit's one hold of the signals, so the look, the sweep and
       // the second naming all stand inside the same brackets, unlike at a named creation.
       s.named_at_commit = {HostCreation::kNameTaken};
       s.entries = {".TOP.ANS.korvenal-new"};
     },
     WriteWay::kWhole, 0, 0,
     "look create-unnamed carry flush ( name-fixed look-at-fixed sweep-fixed name-fixed "
     "close-to-rename rename-fixed drop-claim ) flush-directory look-at-fixed sweep-fixed ( ) "
     "let-go"},
    {"attributes that cannot be carried write the report in place, the new file gone",
     [](Script& s) {
       s.unnamed = HostCreation::kNotHere;
       // By now the file has been created, named and claimed, so it has to be closed and removed
       // before the report is opened in place. The directory stays with the caller's target, which
       // lets it go at the end.
       s.carried = HostCreation::kRefused;
     },
     WriteWay::kInPlace, 0, 0,
     "look create-unnamed ( create-fixed ) claim carry close ( remove-fixed ) open-overwriting "
     "let-go"},
    {"a directory that refuses a new file writes the report in place",
     [](Script& s) { s.unnamed = HostCreation::kRefused; }, WriteWay::kInPlace, 0, 0,
     "look create-unnamed open-overwriting let-go"},
    {"a creation that fails fails the open, nothing left",
     [](Script& s) { s.unnamed = HostCreation::kFailed; }, WriteWay::kWhole, 28, 0,
     "look create-unnamed let-go"},
    {"a file of two names is written in place without a new file", [](Script& s) { s.links = 2; },
     WriteWay::kInPlace, 0, 0, "look open-overwriting let-go"},
    {"a device is written in place", [](Script& s) { s.kind = HostWriteTarget::Kind::kDevice; },
     WriteWay::kInPlace, 0, 0, "look open-overwriting let-go"},
    {"a flush that fails names nothing and renames nothing", [](Script& s) { s.flushed = 25; },
     WriteWay::kWhole, 0, 25,
     "look create-unnamed carry flush ( close ( ) drop-claim ) ( ) let-go"},
    {"a rename that fails removes the named new file",
     [](Script& s) {
       s.unnamed = HostCreation::kNotHere;
       // `named` is still set when the rename fails, so the commit removes the file in a nested
       // hold. The later "( )" is the closing step finding nothing left, and neither the directory
       // flush nor the sweep is reached.
       s.renamed = 5;
     },
     WriteWay::kWhole, 0, 5,
     "look create-unnamed ( create-fixed ) claim carry flush ( close-to-rename rename-fixed ( "
     "remove-fixed ) drop-claim ) ( ) let-go"},
    {"every name taken fails the creation where the host says so",
     [](Script& s) {
       s.unnamed = HostCreation::kNotHere;
       // As many taken answers as there are attempts, so the default kCreated is not reached.
       s.named.assign(kNameAttempts, HostCreation::kNameTaken);
       s.all_names_taken = 80;
     },
     WriteWay::kWhole, 80, 0, nullptr},
    {"every name taken writes in place where the host says so",
     [](Script& s) {
       s.unnamed = HostCreation::kNotHere;
       // `all_names_taken` stays 0, which turns the same run of taken names into a refusal, and
       // the report is written in place.
       s.named.assign(kNameAttempts, HostCreation::kNameTaken);
     },
     WriteWay::kInPlace, 0, 0, nullptr},
};

TEST(ReplaceFlow, AskTheHostInTheOrderOfAReplacement) {
  for (const ReplacementCase& c : kReplacements) {
    Flow f;
    c.arrange(f.script);
    WriteWay way = WriteWay::kWhole;
    // Stops the whole test on a wrong result, since a commit makes no sense without the open it
    // belongs to.
    ASSERT_EQ(f.Open(way), c.opened) << c.what;
    EXPECT_EQ(way, c.way_used) << c.what;
    // A report opened in place has no replacement under way, so there is nothing to commit.
    if (c.opened == 0 && way == WriteWay::kWhole) {
      EXPECT_EQ(f.flow.Commit(f.handle), c.committed) << c.what;
    }
    if (c.calls != nullptr) {
      EXPECT_EQ(f.script.log, c.calls) << c.what;
    } else {
      // Each attempt held the signals once around its creation: the fixed
      // name twice (again after its look found it gone), then drawn names.
      auto count = [&](const std::string& attempt) {
        size_t attempts = 0;
        for (size_t at = f.script.log.find(attempt); at != std::string::npos;
             at = f.script.log.find(attempt, at + 1)) {
          ++attempts;
        }
        return attempts;
      };
      // The space after the bracket is always matched, because the last attempt is still followed
      // by the open in place or the let-go.
      EXPECT_EQ(count("( create-fixed ) "), 2u) << c.what;
      // Attempts 2 to kNameAttempts - 1 use drawn names, hence two fewer than the total.
      EXPECT_EQ(count("( create-mark ) "), kNameAttempts - 2) << c.what;
    }
  }
}

TEST(ReplaceFlow, OneReplacementAtATimeAndSourcesNeverReplaced) {
  Flow f;
  // Equal to the identity the scripted look gives its target, so the report would overwrite one of
  // its own sources. The open is refused before any file is created, as the log shows.
  HostFileIdentity source{1, 2, true};
  WriteWay way = WriteWay::kWhole;
  EXPECT_EQ(f.Open(way, &source, 1), kAccessDenied);
  EXPECT_EQ(f.script.log, "look let-go");

  f.script.log.clear();
  way = WriteWay::kWhole;
  ASSERT_EQ(f.Open(way), 0);
  ASSERT_EQ(way, WriteWay::kWhole);
  // Kept apart because the next open writes its own handle over `f.handle`.
  HostHandle first = f.handle;
  f.script.log.clear();
  way = WriteWay::kWhole;
  ASSERT_EQ(f.Open(way), 0);
  EXPECT_EQ(way, WriteWay::kInPlace);
  // With the turn taken the flow gives way before asking the host for a new file, so no creation
  // stands in the log.
  EXPECT_EQ(f.script.log, "look open-overwriting let-go");
  f.script.log.clear();
  // The open in between left the first replacement's state alone: it still commits under its own
  // name and directory.
  EXPECT_EQ(f.flow.Commit(first), 0);
  EXPECT_NE(f.script.log.find("rename-fixed"), std::string::npos) << f.script.log;

  // The turn is back: the next report wanted whole gets a new file again.
  f.script.log.clear();
  way = WriteWay::kWhole;
  ASSERT_EQ(f.Open(way), 0);
  EXPECT_EQ(way, WriteWay::kWhole);
  f.flow.Abandon();
  // The new file has no name yet, so the removal's brackets are empty. Abandoning closes no
  // handle, but it gives back the directory and the turn.
  EXPECT_EQ(f.script.log, "look create-unnamed carry ( ) let-go");
}

// What every end of the run removes: a named new file, once; never an unnamed
// one, nor one already in place.
TEST(ReplaceFlow, TheEndOfTheRunRemovesOnlyANamedNewFile) {
  struct Case {
    const char* what;
    HostCreation unnamed;
    bool commit;
    const char* removal;
  } const cases[] = {
      {"unnamed", HostCreation::kCreated, false, "( )"},
      {"named", HostCreation::kNotHere, false, "( remove-fixed )"},
      {"named and in place", HostCreation::kNotHere, true, "( )"},
  };
  for (const Case& c : cases) {
    Flow f;
    f.script.unnamed = c.unnamed;
    WriteWay way = WriteWay::kWhole;
    ASSERT_EQ(f.Open(way), 0) << c.what;
    if (c.commit) {
      ASSERT_EQ(f.flow.Commit(f.handle), 0) << c.what;
    }
    // Drops the calls of the open and commit, so that the log holds the removal alone.
    f.script.log.clear();
    f.flow.RemoveNewFileIfNamed();
    // After a commit the name no longer leads to the new file, since the rename has cleared
    // `named`. Removing by it then could hit another run's file.
    EXPECT_EQ(f.script.log, c.removal) << c.what;
    f.script.log.clear();
    // The first call cleared `named`, so a second end of the run, such as a signal during the
    // normal one, asks for no removal.
    f.flow.RemoveNewFileIfNamed();
    EXPECT_EQ(f.script.log, "( )") << c.what;
  }
}

// After a commit, one look at the report's fixed name: a plain file there is
// offered for removal. The directory is not read, and nothing else is looked
// at: not a drawn name of the mark (an older version's, or a run's killed
// while another held the fixed name), not another report's, not a person's.
TEST(ReplaceFlow, TheSweepLooksOnlyAtTheFixedName) {
  char left[kReplacementNameSize];
  // A name of the mark for the same report, but drawn from a seed. The sweep is to pass it by even
  // though it belongs to TOP.ANS.
  MakeReplacementName("TOP.ANS", 12345, left);
  char other[kReplacementNameSize];
  MakeFixedReplacementName("OTHER.ANS", other);
  for (bool plain : {true, false}) {
    Flow f;
    // Of these five only the first equals the fixed name.
    f.script.entries = {".TOP.ANS.korvenal-new", left, other, ".TOP.ANS.old", "TOP.ANS"};
    f.script.entries_plain = plain;
    WriteWay way = WriteWay::kWhole;
    ASSERT_EQ(f.Open(way), 0);
    ASSERT_EQ(f.flow.Commit(f.handle), 0);
    std::string swept =
        "flush-directory look-at-fixed" + std::string(plain ? " sweep-fixed" : "") + " ( ) let-go";
    // Only the tail is compared, as the sweep comes after the directory flush and the steps before
    // it are covered by the table above.
    EXPECT_TRUE(f.script.log.ends_with(swept)) << f.script.log;
    EXPECT_EQ(f.script.log.find("mark"), std::string::npos) << f.script.log;
    // A name of another report would be logged in full and not as "mark", so it is searched for by
    // its own text.
    EXPECT_EQ(f.script.log.find(other), std::string::npos) << f.script.log;
    EXPECT_EQ(f.script.log.find(".old"), std::string::npos) << f.script.log;
  }
}

struct ProbeCase {
  const char* what;
  void (*arrange)(Script&);
  uint16_t failure;
  // kNone stands both for a file that can be replaced and for a probe that fails; `failure` tells
  // them apart.
  InPlaceReason reason;
  const char* calls;
};

const ProbeCase kProbes[] = {
    {"a file that may be replaced", [](Script&) {}, 0, InPlaceReason::kNone,
     "look probe-create let-go"},
    {"attributes that cannot be carried", [](Script& s) { s.probed = HostCreation::kRefused; }, 0,
     InPlaceReason::kAttributesNotKept, "look probe-create ask-directory probe-open let-go"},
    {"a directory that takes no new file",
     [](Script& s) {
       s.probed = HostCreation::kRefused;
       s.directory_takes_new_files = false;
     },
     0, InPlaceReason::kDirectoryRefuses, "look probe-create ask-directory probe-open let-go"},
    {"a new report in a directory that refuses it, the directory not asked again",
     [](Script& s) {
       // A new report has no attributes to lose, so a refusal can only come from the directory,
       // and the flow takes that reason without asking.
       s.kind = HostWriteTarget::Kind::kNew;
       s.probed = HostCreation::kRefused;
     },
     0, InPlaceReason::kDirectoryRefuses, "look probe-create probe-open let-go"},
    {"a creation that would fail", [](Script& s) { s.probed = HostCreation::kFailed; }, 5,
     InPlaceReason::kNone, "look probe-create let-go"},
    {"a linked file", [](Script& s) { s.links = 3; }, 0, InPlaceReason::kLinked,
     "look probe-open let-go"},
    {"a FIFO", [](Script& s) { s.kind = HostWriteTarget::Kind::kFifo; }, 0, InPlaceReason::kFifo,
     "look probe-open let-go"},
};

TEST(ReplaceFlow, ProbeAsksWhatTheOpenWouldAndLeavesNothing) {
  for (const ProbeCase& c : kProbes) {
    Flow f;
    c.arrange(f.script);
    // A reason no row expects, so a probe that left it unwritten would fail the comparison.
    InPlaceReason reason = InPlaceReason::kDevice;
    EXPECT_EQ(f.flow.Probe(f.name, nullptr, 0, reason), c.failure) << c.what;
    EXPECT_EQ(reason, c.reason) << c.what;
    // Each row ends in "let-go": a probe keeps neither the directory nor the turn.
    EXPECT_EQ(f.script.log, c.calls) << c.what;
  }
}

}  // namespace
