// SPDX-License-Identifier: MIT
// Runs of the built korvenal with one host file call made to fail. A clean run
// under the fault library first records every open, read, write and close it
// makes: on the configuration, the directory list, each description file, the
// report, the views written after it, and the directories searched for a name
// spelled in another case.
// From that record the table of cases is generated: every call, every host
// error that matters. Each run must end exactly as the program's failure rules
// say, which the rule function Expect states once for every file and call.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "faults/fault_library.h"
#include "faults/parallel_runs.h"
#include "files/text_file.h"
#include "gtest/gtest.h"
#include "support/expected_report.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTimeoutSeconds = 20;
constexpr char kPreviousReport[] = "\x1b[2J the report of the previous run\r\n";

// --- the run's files -----------------------------------------------------------

struct CounterDir {
  std::string list_path;  // how the list names the directory
  std::string disk_dir;   // where it is, from the run's directory
  std::string file_name;  // the description file as spelled on disk
  std::string content;
};

// Believable lines, enough of them that the file takes several reads.
std::string LargeDescription() {
  std::string text;
  for (int i = 1; text.size() <= 3 * kReadBufferSize; ++i) {
    char line[96];
    std::snprintf(line, sizeof line,
                  "GAME%04d.ZIP  Shareware game number %d, VGA, 386 or better @d%d\r\n", i, i,
                  i % 7);
    text += line;
  }
  return text;
}

const std::vector<CounterDir>& CounterDirs() {
  static const std::vector<CounterDir> dirs = {
      {"C:files\\docs", "files/docs", "DESCRIPT.ION",
       "MANUAL.ZIP  The user manual @d12\r\nFAQ.TXT     Questions and answers @d 30\r\n"
       "OLD.ZIP     Withdrawn @dx\r\n"},
      // Both components of the path are found by their case-folded names.
      {"C:FILES\\GAMES", "files/games", "DESCRIPT.ION", LargeDescription()},
      {"C:files/utils", "files/utils", "descript.ion",
       "PKZ204G.EXE  PKZIP 2.04g @d7\r\nLIST95.ZIP   File viewer @d$10\r\n"},
  };
  return dirs;
}

std::string DirectoryList() {
  return "DOCS C:files\\docs Manuals and documentation\r\n"
         "GAMES    C:FILES\\GAMES Games and demos\r\n"
         "UTILS C:files/utils Utilities\r\n";
}

// The name the program builds for a directory's description file.
std::string CounterFileName(const CounterDir& dir) {
  std::string name = dir.list_path + "\\DESCRIPT.ION";
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

// The views a scenario may ask for, in the order they are written: as the
// configuration stores each name, and as the file is spelled on disk.
struct ViewFile {
  const char* name;
  const char* disk;
};
constexpr ViewFile kViews[] = {{"TOP.TXT", "top.txt"}, {"TOP.UTF", "top.utf"}};
constexpr int kViewCount = 2;

std::string PreviousView(int view) { return std::string("the view ") + kViews[view].disk + "\r\n"; }

struct Scenario {
  std::string name;
  std::string config;
  bool standard_streams;  // the list on standard input, the report on standard output
  std::string dir_file;   // DirFile as the configuration stores it
  std::string ansi_file;  // AnsiFile likewise
  bool views = false;     // kViews written after the report
};

const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> scenarios = {
      {"named files", "/ Korvenal settings\r\nDIRFILE: areas.lst\r\nANSIFILE: top.ans\r\n", false,
       "AREAS.LST", "TOP.ANS"},
      {"standard streams", "/ the list on standard input, the report on standard output\r\n", true,
       "", ""},
      {"named files and views",
       "DIRFILE: areas.lst\r\nANSIFILE: top.ans\r\nTEXTFILE: top.txt\r\nUTF8FILE: top.utf\r\n",
       false, "AREAS.LST", "TOP.ANS", true},
  };
  return scenarios;
}

// Writes a scenario's tree; `missing_counter` names a description file left out.
void WriteTree(const TempDir& dir, const Scenario& scenario, int missing_counter = -1) {
  dir.Write("tree/KORVENAL.CFG", scenario.config);
  if (!scenario.standard_streams) {
    dir.Write("tree/areas.lst", DirectoryList());
    dir.Write("tree/top.ans", kPreviousReport);
  }
  for (int view = 0; scenario.views && view < kViewCount; ++view) {
    dir.Write(std::string("tree/") + kViews[view].disk, PreviousView(view));
  }
  dir.Write("list-input", scenario.standard_streams ? DirectoryList() : "");
  for (int i = 0; i < static_cast<int>(CounterDirs().size()); ++i) {
    const CounterDir& counter = CounterDirs()[i];
    dir.MakeDir("tree/" + counter.disk_dir);
    if (i != missing_counter)
      dir.Write("tree/" + counter.disk_dir + "/" + counter.file_name, counter.content);
  }
}

// Every path under `root`, so that a run that creates or removes a file shows.
std::vector<std::string> Listing(const std::string& root) {
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    paths.push_back(fs::relative(entry.path(), root).string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// A case's own tree: the files only read are links to the master tree's, the
// report and the views copies of their own.
void LinkTree(const std::string& master, const std::string& target) {
  fs::create_directories(target);
  for (const auto& entry : fs::recursive_directory_iterator(master)) {
    fs::path to = target / fs::relative(entry.path(), master);
    if (entry.is_directory()) {
      fs::create_directories(to);
    } else if (entry.path().filename().string().rfind("top.", 0) == 0) {
      fs::copy_file(entry.path(), to);
    } else {
      fs::create_hard_link(entry.path(), to);
    }
  }
}

// --- the runs --------------------------------------------------------------------

struct Observed {
  Ending ending;
  std::string console;
  std::string standard_output;
  std::string report;  // the report file, when the scenario names one
  std::vector<std::string> views;  // the view files, when it asks for views
  std::vector<std::string> listing;
};

int Parallelism() { return std::max(2u, std::thread::hardware_concurrency()); }

// Runs korvenal in each of `directories` (each holding "tree" and "list-input")
// with the given extra environment, and gathers what each run left.
std::vector<Observed> RunAll(const std::vector<std::string>& directories,
                             const std::vector<std::vector<std::string>>& environments,
                             bool standard_streams, bool views) {
  std::vector<Launch> launches;
  for (size_t i = 0; i < directories.size(); ++i) {
    const std::string& dir = directories[i];
    std::vector<std::string> environment = environments[i];
    environment.push_back(AsanOptionsBehindTheFaultLibrary());
    launches.push_back(
        {dir + "/tree", environment, dir + "/list-input", dir + "/stdout", dir + "/console"});
  }
  std::vector<Ending> endings =
      RunInParallel(KORVENAL_BINARY, launches, Parallelism(), kTimeoutSeconds);
  std::vector<Observed> observed(directories.size());
  for (size_t i = 0; i < directories.size(); ++i) {
    const std::string& dir = directories[i];
    observed[i].ending = endings[i];
    observed[i].console = ReadWholeFile(dir + "/console");
    observed[i].standard_output = ReadWholeFile(dir + "/stdout");
    if (!standard_streams) observed[i].report = ReadWholeFile(dir + "/tree/top.ans");
    for (int view = 0; views && view < kViewCount; ++view) {
      observed[i].views.push_back(ReadWholeFile(dir + "/tree/" + kViews[view].disk));
    }
    observed[i].listing = Listing(dir + "/tree");
  }
  return observed;
}

Observed RunOnce(const std::string& directory, std::vector<std::string> environment,
                 const Scenario& scenario) {
  return RunAll({directory}, {std::move(environment)}, scenario.standard_streams, scenario.views)
      .front();
}

// --- the record of a clean run ---------------------------------------------------

enum class Call { kOpen, kRead, kWrite, kClose, kFsync, kRename, kUnlink, kLink };
constexpr Call kCalls[] = {Call::kOpen,  Call::kRead,   Call::kWrite,  Call::kClose,
                           Call::kFsync, Call::kRename, Call::kUnlink, Call::kLink};
const char* CallName(Call call) {
  static const char* const kNames[] = {"open",  "read",   "write",  "close",
                                       "fsync", "rename", "unlink", "link"};
  return kNames[static_cast<int>(call)];
}

// The fault library's name for the file that the new report is written to
// before it replaces the old one; each view's new file after it is
// "temporary2", "temporary3" and so on.
constexpr char kTemporary[] = "temporary";

// Which file a new file written beside another is for: 0 the report, 1 on the
// views in their order; -1 for a name that is no such file.
int TemporaryOf(const std::string& name) {
  if (name == kTemporary) return 0;
  if (name.rfind(kTemporary, 0) != 0 || name.size() == sizeof kTemporary - 1) return -1;
  return std::stoi(name.substr(sizeof kTemporary - 1)) - 1;
}

struct Event {
  Call call;
  int open_number;  // which open the descriptor came from; 0 for the standard streams
  std::string name;
};

std::vector<Event> ParseLog(const std::string& log) {
  std::vector<Event> events;
  std::istringstream lines(log);
  std::string call, number, name;
  while (std::getline(lines, call, '\t') && std::getline(lines, number, '\t') &&
         std::getline(lines, name)) {
    for (Call kind : kCalls) {
      if (call == CallName(kind)) events.push_back({kind, std::stoi(number), name});
    }
  }
  return events;
}

// kSharing: a directory looked at before anything is written, to tell
// whether a view's name leads to the report's file or another view's.
enum class Role { kConfig, kList, kCounter, kReport, kView, kSharing };

struct FileRole {
  Role role;
  int counter = -1;     // which description file, for kCounter; which view, for kView
  bool lookup = false;  // a directory searched for that file's name
  bool held = false;    // the report's directory, held while it is replaced
};

std::string Describe(const FileRole& file) {
  static const char* const kRoles[] = {"configuration", "list", "description file",
                                       "report",        "view", "files the views may share"};
  std::string text = kRoles[static_cast<int>(file.role)];
  if (file.role == Role::kCounter) text += " " + CounterDirs()[file.counter].disk_dir;
  if (file.role == Role::kView) text += std::string(" ") + kViews[file.counter].disk;
  if (file.held) return "directory held for the " + text;
  return file.lookup ? "directory searched for the " + text : text;
}

// The role of the regular file `name` (relative to `tree`), by identity.
bool RoleOfFile(const std::string& tree, const std::string& name, FileRole& role) {
  auto same = [&](const std::string& known) {
    std::error_code ignored;
    return fs::equivalent(tree + "/" + name, tree + "/" + known, ignored);
  };
  if (same("KORVENAL.CFG")) return role = {Role::kConfig}, true;
  if (same("areas.lst")) return role = {Role::kList}, true;
  if (same("top.ans")) return role = {Role::kReport}, true;
  for (int view = 0; view < kViewCount; ++view) {
    if (same(kViews[view].disk)) return role = {Role::kView, view}, true;
  }
  for (int i = 0; i < static_cast<int>(CounterDirs().size()); ++i) {
    const CounterDir& dir = CounterDirs()[i];
    if (same(dir.disk_dir + "/" + dir.file_name)) return role = {Role::kCounter, i}, true;
  }
  return false;
}

// The role of every open of the clean run, by open number. A directory opened
// for a name lookup belongs to the next file opened after it; the last one
// before a new file written beside another (the report's or a view's) is its
// directory, held to the end. With views, the directories looked at before
// the report's new file and closed with no call between are the look for
// files shared.
std::map<int, FileRole> RolesOfOpens(const std::string& tree, const std::vector<Event>& events,
                                     bool views) {
  std::map<int, FileRole> roles;
  std::vector<int> pending_lookups;
  std::map<int, size_t> opened_at;
  bool temporary_seen = false;
  for (size_t at = 0; at < events.size(); ++at) {
    const Event& event = events[at];
    if (event.call == Call::kClose && views && !temporary_seen) {
      auto open = opened_at.find(event.open_number);
      auto pending = std::find(pending_lookups.begin(), pending_lookups.end(), event.open_number);
      if (open != opened_at.end() && open->second + 1 == at && pending != pending_lookups.end()) {
        roles[event.open_number] = {Role::kSharing, -1, true};
        pending_lookups.erase(pending);
      }
      continue;
    }
    if (event.call != Call::kOpen) continue;
    opened_at[event.open_number] = at;
    if (fs::is_directory(tree + "/" + event.name)) {
      pending_lookups.push_back(event.open_number);
      continue;
    }
    FileRole role;
    int temporary = TemporaryOf(event.name);
    if (temporary == 0) {
      role = {Role::kReport};
    } else if (temporary > 0) {
      role = {Role::kView, temporary - 1};
    } else if (!RoleOfFile(tree, event.name, role)) {
      ADD_FAILURE() << "the run opened a file it has no business with: " << event.name;
      continue;
    }
    temporary_seen = temporary_seen || temporary >= 0;
    roles[event.open_number] = role;
    for (int lookup : pending_lookups) roles[lookup] = {role.role, role.counter, true};
    if (temporary >= 0 && !pending_lookups.empty()) roles[pending_lookups.back()].held = true;
    pending_lookups.clear();
  }
  return roles;
}

// --- what the rules say ----------------------------------------------------------

struct HostError {
  const char* name;
  int value;
};
// EDQUOT stands for every quota a file system keeps.
constexpr HostError kHostErrors[] = {{"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT},
                                     {"EACCES", EACCES}, {"EMFILE", EMFILE}, {"EPIPE", EPIPE},
                                     {"EINTR", EINTR}};

enum class Direction { kRead, kWrite };

// The failure code of a host error: the DOS numbers where they fit, the device
// failures for an I/O error and a broken pipe.
int FailureCode(int error, Direction direction) {
  switch (error) {
    case EIO:
      return direction == Direction::kRead ? 161 : 160;
    case ENOSPC:
    case EDQUOT:
      return 101;
    case EACCES:
      return 5;
    case EMFILE:
      return 4;
    case EPIPE:
      return 160;
  }
  return 162;
}

std::string StopLine(int code, const std::string& location) {
  char digits[4];
  std::snprintf(digits, sizeof digits, "%03d", code);
  return "Runtime error " + std::string(digits) + " at " + location + ".\r\n";
}

// What the clean run and its variants showed, and the names the messages use.
struct Facts {
  const Scenario* scenario;
  std::string untouched_report;              // the report as it was before the run
  std::string clean_report;                  // the report of the clean run
  std::vector<std::string> without_counter;  // the report when one description file is missing
  // The same of the views, when the scenario asks for them.
  std::vector<std::string> untouched_views;
  std::vector<std::string> clean_views;
  std::vector<std::vector<std::string>> without_counter_views;
};

struct Expectation {
  int exit_status = 0;
  std::string closing_line;             // the console lines after the banner; none after a stop
  std::vector<std::string> stop_lines;  // the failure stop's line, any one of these
  std::string report;                   // the report's bytes
  bool temporary_left = false;          // the new report's file could not be removed
  // The views: the first `views_written` as in `views_from`, the rest as
  // they were; and the console's lines of the files created before a stop.
  int views_written = 0;
  const std::vector<std::string>* views_from = nullptr;
  std::string created_before;
};

// "NAME created." of the report and the first `views` views, each on a line.
std::string CreatedLines(const Facts& facts, int views) {
  std::string lines = facts.scenario->ansi_file + " created.\n";
  for (int view = 0; view < views; ++view) lines += std::string(kViews[view].name) + " created.\n";
  return lines;
}

int ViewsOf(const Facts& facts) { return facts.scenario->views ? kViewCount : 0; }

Expectation Completed(const Facts& facts, const std::string& report,
                      const std::vector<std::string>* views = nullptr) {
  std::string lines = CreatedLines(facts, ViewsOf(facts));
  lines.pop_back();
  return {0, lines, {}, report, false, ViewsOf(facts), views ? views : &facts.clean_views, ""};
}

// A failure at the view `view`: the report and the views before it written
// and named on the console, that view and those after it as they were.
Expectation AtView(const Facts& facts, int view, Expectation expectation) {
  expectation.report = facts.clean_report;
  expectation.views_written = view;
  expectation.views_from = &facts.clean_views;
  expectation.created_before = CreatedLines(facts, view);
  return expectation;
}

// A failure the program reports itself comes before the report is opened, or
// is the report's open: the report stays as it was.
Expectation FailedWith(const Facts& facts, const std::string& message) {
  Expectation expectation;
  expectation.exit_status = 1;
  expectation.closing_line = "Error: " + message;
  expectation.report = facts.untouched_report;
  return expectation;
}

Expectation Stopped(int code, const std::vector<std::string>& locations,
                    const std::string& report) {
  Expectation expectation;
  expectation.exit_status = code;
  expectation.report = report;
  for (const std::string& location : locations)
    expectation.stop_lines.push_back(StopLine(code, location));
  return expectation;
}

// Whether `directory` (as the record names it) is the one of a description
// file that is spelled there as the program names it.
bool HoldsCounterFileAsNamed(const std::string& directory, const FileRole& file) {
  if (file.role != Role::kCounter) return false;
  const CounterDir& dir = CounterDirs()[file.counter];
  return directory == dir.disk_dir + "/" && dir.file_name == "DESCRIPT.ION";
}

// The rules, for the `nth` call of kind `call` on `name`, a file playing
// `file`, that fails with host error `error`.
Expectation Expect(const Facts& facts, const std::string& name, const FileRole& file, Call call,
                   int error, int nth) {
  // An interrupted call is repeated: the run does not notice.
  if (error == EINTR) return Completed(facts, facts.clean_report);
  // A directory that cannot be looked at there leaves nothing to compare: the
  // files' own opens look again.
  if (file.role == Role::kSharing) return Completed(facts, facts.clean_report);
  // A directory that cannot be searched is a file that cannot be opened; its
  // close, like any close of something only read, loses nothing.
  if (file.held) {
    // Its listing is read after the report has replaced the old one, to
    // remove what killed runs left: a failure there loses nothing. Its flush
    // comes after the rename.
    if (call == Call::kRead || call == Call::kClose) return Completed(facts, facts.clean_report);
    // One that may be searched but not read is held all the same.
    if (call == Call::kOpen && error == EACCES) return Completed(facts, facts.clean_report);
    if (call == Call::kFsync && file.role == Role::kView) {
      // The view has replaced its old file.
      Expectation stopped =
          AtView(facts, file.counter,
                 Stopped(FailureCode(error, Direction::kWrite), {"WriteView/CloseFile"}, ""));
      stopped.views_written = file.counter + 1;
      return stopped;
    }
    if (call == Call::kFsync) {
      return Stopped(FailureCode(error, Direction::kWrite), {"WriteAnsiReport/CloseFile"},
                     facts.clean_report);
    }
  }
  if (file.lookup) {
    if (call == Call::kClose) return Completed(facts, facts.clean_report);
    // A name spelled exactly wins whatever else its directory holds: a
    // directory read only to see the other spellings, and that fails, is
    // still searched for it.
    if (HoldsCounterFileAsNamed(name, file)) return Completed(facts, facts.clean_report);
    // The report's name is looked up before its new file is created.
    if (file.role == Role::kReport)
      return FailedWith(facts, "Bad filename: " + facts.scenario->ansi_file);
    if (file.role == Role::kView) {
      return AtView(facts, file.counter,
                    FailedWith(facts, std::string("Bad filename: ") + kViews[file.counter].name));
    }
    call = Call::kOpen;
  }
  const Scenario& scenario = *facts.scenario;
  switch (file.role) {
    case Role::kConfig:
      if (call == Call::kOpen) return FailedWith(facts, "KORVENAL.CFG not found!");
      // The configuration is read strictly, its close included.
      if (call == Call::kRead) {
        return Stopped(FailureCode(error, Direction::kRead),
                       {"ReadConfig/AtEnd", "ReadConfig/ReadLine"}, facts.untouched_report);
      }
      return Stopped(FailureCode(error, Direction::kRead), {"ReadConfig/CloseFile"},
                     facts.untouched_report);
    case Role::kList:
      if (call == Call::kOpen) return FailedWith(facts, scenario.dir_file + " not found!");
      if (call == Call::kRead) return FailedWith(facts, "Read error: " + scenario.dir_file);
      return Completed(facts, facts.clean_report);
    case Role::kCounter:
      if (call == Call::kOpen) {
        return Completed(
            facts, facts.without_counter[file.counter],
            facts.scenario->views ? &facts.without_counter_views[file.counter] : nullptr);
      }
      if (call == Call::kRead) {
        return FailedWith(facts, "Read error: " + CounterFileName(CounterDirs()[file.counter]));
      }
      return Completed(facts, facts.clean_report);
    case Role::kReport: {
      int code = FailureCode(error, Direction::kWrite);
      // A named report is written to a new file of its own that replaces the
      // old one at the close; where the directory refuses that file to this
      // user, the report is written in place, and any other failure to create
      // it is the open's. Any later failure leaves the old report as it was.
      // The standard output keeps what reached it.
      bool replaced = !scenario.standard_streams;
      if (call == Call::kOpen) {
        if (replaced && error == EACCES) return Completed(facts, facts.clean_report);
        return FailedWith(facts, "Bad filename: " + scenario.ansi_file);
      }
      if (call != Call::kWrite) {
        return Stopped(code, {"WriteAnsiReport/CloseFile"},
                       replaced ? facts.untouched_report : facts.clean_report);
      }
      // Full blocks go out as the statements fill them, the rest at the close.
      size_t size = facts.clean_report.size();
      size_t blocks = (size + kWriteBufferSize - 1) / kWriteBufferSize;
      bool at_close = static_cast<size_t>(nth) == blocks && size % kWriteBufferSize != 0;
      return Stopped(code, {at_close ? "WriteAnsiReport/CloseFile" : "WriteAnsiReport/write"},
                     replaced ? facts.untouched_report
                              : facts.clean_report.substr(0, (nth - 1) * kWriteBufferSize));
    }
    case Role::kView: {
      // Written as the report is, to a new file of its own: where the
      // directory refuses that, in place; any later failure leaves the old
      // view as it was, at the view's own places.
      int view = file.counter;
      int code = FailureCode(error, Direction::kWrite);
      if (call == Call::kOpen) {
        if (error == EACCES) return Completed(facts, facts.clean_report);
        return AtView(facts, view,
                      FailedWith(facts, std::string("Bad filename: ") + kViews[view].name));
      }
      if (call != Call::kWrite)
        return AtView(facts, view, Stopped(code, {"WriteView/CloseFile"}, ""));
      size_t size = facts.clean_views[view].size();
      size_t blocks = (size + kWriteBufferSize - 1) / kWriteBufferSize;
      bool at_close = static_cast<size_t>(nth) == blocks && size % kWriteBufferSize != 0;
      return AtView(facts, view,
                    Stopped(code, {at_close ? "WriteView/CloseFile" : "WriteView/write"}, ""));
    }
    case Role::kSharing:
      break;
  }
  return {};
}

// The report's file takes only `room` bytes of the report, and then refuses
// more with `error`, as a full disk or a file size limit does. The blocks of
// kWriteBufferSize settle it, whatever the calls the report is written in:
// the failure is that of the block that the room ends in, a short write
// (the disk full) where it ends inside it and the error where the block
// found no room at all; a full block is met by a write statement, the last,
// partial one by the close. What reached the standard output stays there,
// and no room is left for the failure stop's line behind it.
Expectation ExpectWithRoom(const Facts& facts, size_t room, int error) {
  const size_t size = facts.clean_report.size();
  const size_t block = room - room % kWriteBufferSize;
  const int code = room % kWriteBufferSize != 0 ? 101 : FailureCode(error, Direction::kWrite);
  const std::string location =
      block + kWriteBufferSize <= size ? "WriteAnsiReport/write" : "WriteAnsiReport/CloseFile";
  if (facts.scenario->standard_streams) {
    Expectation on_standard_output;
    on_standard_output.exit_status = code;
    on_standard_output.report = facts.clean_report.substr(0, room);
    return on_standard_output;
  }
  return Stopped(code, {location}, facts.untouched_report);
}

// The rooms that tell the blocks apart: none, within the first block, at and
// around each block's end, and one byte short of the whole report.
std::vector<size_t> RoomsAroundBlocks(size_t size) {
  std::vector<size_t> rooms = {0, 1};
  for (size_t end = kWriteBufferSize; end < size + kWriteBufferSize; end += kWriteBufferSize) {
    for (size_t room : {end - 1, end, end + 1}) {
      if (room < size && room > rooms.back()) rooms.push_back(room);
    }
  }
  if (rooms.back() != size - 1) rooms.push_back(size - 1);
  return rooms;
}

// --- the table -------------------------------------------------------------------

struct Case {
  std::string file;  // the name the fault library watches
  FileRole role;
  Call call;
  int nth;
  HostError error;
  bool unlink_fails_too = false;  // the new report's file cannot be removed either
  bool temporary_left = false;    // and so it is left
  long room = -1;                 // instead: the file takes this many bytes in all
};

std::string Describe(const Scenario& scenario, const Case& row) {
  std::ostringstream text;
  if (row.room >= 0) {
    text << "[" << scenario.name << "] \"" << row.file << "\" (" << Describe(row.role)
         << ") takes " << row.room << " bytes, then fails with " << row.error.name;
    return text.str();
  }
  text << "[" << scenario.name << "] " << CallName(row.call) << " #" << row.nth << " of \""
       << row.file << "\" (" << Describe(row.role) << ") fails with " << row.error.name;
  if (row.unlink_fails_too) text << ", and so does its unlink";
  return text.str();
}

// Where two reports part, told briefly: a whole report in a failure message
// buries the row that failed.
std::string Difference(const std::string& got, const std::string& expected) {
  size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  std::ostringstream text;
  text << got.size() << " bytes, expected " << expected.size() << ", first difference at byte "
       << at;
  return text.str();
}

bool DocumentedStatus(int status) {
  return (status >= 0 && status <= 5) || (status >= 101 && status <= 106) ||
         (status >= 160 && status <= 162) || status == 255;
}

// Control bytes and bytes from 0x80 up as \xNN, so a line shows as it is.
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      quoted += static_cast<char>(c);
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      quoted += escape;
    }
  }
  return quoted + "\"";
}

std::string Joined(const std::vector<std::string>& parts, const std::string& separator = ", ") {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
  return text;
}

// Checks one run against its expectation and reports everything that differs
// in one message, under the row that ran.
void CheckRun(const Scenario& scenario, const Facts& facts, const Case& row,
              const Expectation& expected, const Observed& run,
              const std::vector<std::string>& tree_listing) {
  std::vector<std::string> wrong;
  const Ending& ending = run.ending;
  if (ending.timed_out)
    wrong.push_back("hung, killed after " + std::to_string(kTimeoutSeconds) + " s");
  if (ending.signal != 0 && !ending.timed_out)
    wrong.push_back("died of signal " + std::to_string(ending.signal));
  if (ending.signal == 0 && !DocumentedStatus(ending.exit_status)) {
    wrong.push_back("exit status " + std::to_string(ending.exit_status) +
                    " is not a documented one");
  }
  if (ending.exit_status != expected.exit_status) {
    wrong.push_back("exit status " + std::to_string(ending.exit_status) + ", expected " +
                    std::to_string(expected.exit_status));
  }
  std::string console = std::string(kExpectedBanner) + expected.created_before +
                        (expected.closing_line.empty() ? "" : expected.closing_line + "\n");
  if (run.console != console)
    wrong.push_back("console " + Quoted(run.console) + ", expected " + Quoted(console));

  // The failure stop's line follows whatever of the report reached the
  // standard output.
  std::string report = scenario.standard_streams ? run.standard_output : run.report;
  std::string stop_line = scenario.standard_streams ? "" : run.standard_output;
  size_t stop_at = report.rfind("Runtime error ");
  if (scenario.standard_streams && stop_at != std::string::npos) {
    stop_line = report.substr(stop_at);
    report.resize(stop_at);
  }
  const std::vector<std::string>& lines = expected.stop_lines;
  if (std::find(lines.begin(), lines.end(), stop_line) == lines.end() &&
      !(lines.empty() && stop_line.empty())) {
    wrong.push_back("failure stop " + Quoted(stop_line) + ", expected " +
                    (lines.empty() ? "none" : Quoted(lines.front())));
  }
  if (report != expected.report)
    wrong.push_back("report of " + Difference(report, expected.report));
  for (int view = 0; view < static_cast<int>(run.views.size()); ++view) {
    const std::string& view_expected =
        view < expected.views_written ? (*expected.views_from)[view] : facts.untouched_views[view];
    if (run.views[view] != view_expected) {
      wrong.push_back(std::string("view ") + kViews[view].disk + " of " +
                      Difference(run.views[view], view_expected));
    }
  }
  std::vector<std::string> listing = run.listing;
  if (expected.temporary_left) {
    auto left = std::find_if(listing.begin(), listing.end(), [](const std::string& path) {
      return path.rfind(".top.ans.", 0) == 0;
    });
    if (left == listing.end()) {
      wrong.push_back("no new report's file left, though it could not be removed");
    } else {
      listing.erase(left);
    }
  }
  if (listing != tree_listing) {
    wrong.push_back("files afterwards: " + Joined(run.listing) +
                    "; before: " + Joined(tree_listing));
  }
  if (!wrong.empty()) {
    ADD_FAILURE() << Describe(scenario, row) << ":\n  " << Joined(wrong, "\n  ");
  }
}

FileRole RoleOfName(const std::string& name, int open_number,
                    const std::map<int, FileRole>& roles) {
  if (name == "stdin") return {Role::kList};
  if (name == "stdout") return {Role::kReport};
  auto found = roles.find(open_number);
  // An open of no known file has been reported already; its calls still run.
  return found != roles.end() ? found->second : FileRole{Role::kConfig, -1, true};
}

// A table is only as good as the record it is made from: every file of the run
// must show in it with the calls a clean run makes on it, and the large
// description file with more than one read.
void ExpectRecordCoversEveryFile(const Scenario& scenario, const std::vector<std::string>& names,
                                 std::map<std::pair<std::string, Call>, std::vector<int>>& calls,
                                 const std::map<int, FileRole>& roles) {
  std::map<std::string, std::map<Call, int>> counts;  // by role, lookups left out
  for (const std::string& name : names) {
    for (Call call : kCalls) {
      for (int open_number : calls[{name, call}]) {
        FileRole role = RoleOfName(name, open_number, roles);
        if (!role.lookup) ++counts[Describe(role)][call];
      }
    }
  }
  bool named = !scenario.standard_streams;
  auto expect_calls = [&](const FileRole& role, int opens, int reads, int writes) {
    std::map<Call, int>& of = counts[Describe(role)];
    EXPECT_EQ(of[Call::kOpen], opens) << scenario.name << ": opens of the " << Describe(role);
    EXPECT_GE(of[Call::kRead], reads) << scenario.name << ": reads of the " << Describe(role);
    EXPECT_GE(of[Call::kWrite], writes) << scenario.name << ": writes of the " << Describe(role);
    EXPECT_EQ(of[Call::kClose], opens) << scenario.name << ": closes of the " << Describe(role);
  };
  expect_calls({Role::kConfig}, 1, 1, 0);
  expect_calls({Role::kList}, named ? 1 : 0, 1, 0);
  for (int i = 0; i < static_cast<int>(CounterDirs().size()); ++i) {
    int reads = static_cast<int>(CounterDirs()[i].content.size() / kReadBufferSize) + 1;
    expect_calls({Role::kCounter, i}, 1, reads, 0);
  }
  // The report goes to a file in one write; the rows of a file with room
  // for only part of it meet each of its blocks. A view goes out as it is
  // written, in more than one.
  expect_calls({Role::kReport}, named ? 1 : 0, 0, 1);
  for (int view = 0; scenario.views && view < kViewCount; ++view) {
    expect_calls({Role::kView, view}, 1, 0, 2);
  }
}

// Which calls of a run a table fails: those on the files themselves, or those
// on the directories searched for their names.
enum class FailedCalls : bool { kOnFiles, kOnNameLookups };

// Runs a scenario's whole table, restricted to `calls`; returns how many
// cases ran.
int RunTable(const Scenario& scenario, FailedCalls calls) {
  TempDir work;

  // The tree every case starts from, never run itself.
  TempDir master;
  WriteTree(master, scenario);
  std::vector<std::string> tree_listing = Listing(master.At("tree"));

  // The clean run, recorded.
  TempDir clean;
  WriteTree(clean, scenario);
  Observed recorded = RunOnce(
      clean.path(), {"LD_PRELOAD=" KORVENAL_FAULT_SHIM, "KORVENAL_FAULT_LOG=" + clean.At("log")},
      scenario);
  EXPECT_EQ(recorded.ending.exit_status, 0) << scenario.name << ": " << recorded.console;
  std::vector<Event> events = ParseLog(ReadWholeFile(clean.At("log")));
  std::map<int, FileRole> roles = RolesOfOpens(clean.At("tree"), events, scenario.views);

  Facts facts{&scenario,
              scenario.standard_streams ? "" : kPreviousReport,
              scenario.standard_streams ? recorded.standard_output : recorded.report,
              {},
              {},
              {},
              {}};
  EXPECT_EQ(recorded.console, std::string(kExpectedBanner) + CreatedLines(facts, ViewsOf(facts)))
      << scenario.name;
  for (int view = 0; view < ViewsOf(facts); ++view) {
    facts.untouched_views.push_back(PreviousView(view));
    facts.clean_views.push_back(recorded.views[view]);
    EXPECT_NE(facts.clean_views.back(), PreviousView(view)) << scenario.name << ": no view";
  }
  EXPECT_EQ(facts.clean_report.substr(0, 5), "\x1b[?7h") << scenario.name << ": no report";

  // What the report is when a directory's description file cannot be opened:
  // the run over a tree that lacks it.
  for (int i = 0; i < static_cast<int>(CounterDirs().size()); ++i) {
    TempDir variant;
    WriteTree(variant, scenario, i);
    Observed run = RunOnce(variant.path(), {}, scenario);
    EXPECT_EQ(run.ending.exit_status, 0) << scenario.name << ": " << run.console;
    facts.without_counter.push_back(scenario.standard_streams ? run.standard_output : run.report);
    facts.without_counter_views.push_back(run.views);
    EXPECT_NE(facts.without_counter.back(), facts.clean_report)
        << scenario.name << ": the counts of " << CounterDirs()[i].disk_dir << " do not show";
  }

  // Every call of the record, counted per name and kind.
  std::vector<std::string> names;
  std::map<std::pair<std::string, Call>, std::vector<int>> opens_of_calls;
  for (const Event& event : events) {
    if (std::find(names.begin(), names.end(), event.name) == names.end())
      names.push_back(event.name);
    opens_of_calls[{event.name, event.call}].push_back(event.open_number);
  }
  ExpectRecordCoversEveryFile(scenario, names, opens_of_calls, roles);

  std::vector<Case> cases;
  for (const std::string& name : names) {
    for (Call call : kCalls) {
      const std::vector<int>& opens = opens_of_calls[{name, call}];
      for (int nth = 1; nth <= static_cast<int>(opens.size()); ++nth) {
        FileRole role = RoleOfName(name, opens[nth - 1], roles);
        if (role.lookup != (calls == FailedCalls::kOnNameLookups)) continue;
        for (const HostError& error : kHostErrors) cases.push_back({name, role, call, nth, error});
      }
    }
  }
  // The unlink of a new report's file is called only after a failure: the
  // record of a clean run has none. Make it fail behind a failed write, when
  // a new file created without a name has none to remove yet, and behind a
  // failed close, when it has one.
  if (!scenario.standard_streams && calls == FailedCalls::kOnFiles) {
    bool unnamed = !opens_of_calls[{kTemporary, Call::kLink}].empty();
    cases.push_back({kTemporary, {Role::kReport}, Call::kWrite, 1, kHostErrors[0], true, !unnamed});
    cases.push_back({kTemporary, {Role::kReport}, Call::kClose, 1, kHostErrors[0], true, true});
  }

  // However many calls the report goes out in, a disk that fills at any
  // block of it.
  if (calls == FailedCalls::kOnFiles) {
    const std::string report_file = scenario.standard_streams ? "stdout" : kTemporary;
    for (size_t room : RoomsAroundBlocks(facts.clean_report.size())) {
      for (const HostError& error : {kHostErrors[0], kHostErrors[1]}) {
        Case row{report_file, {Role::kReport}, Call::kWrite, 0, error};
        row.room = static_cast<long>(room);
        cases.push_back(row);
      }
    }
  }

  std::vector<std::string> directories;
  std::vector<std::vector<std::string>> environments;
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string dir = work.At(std::to_string(i));
    LinkTree(master.At("tree"), dir + "/tree");
    fs::copy_file(master.At("list-input"), dir + "/list-input");
    directories.push_back(dir);
    if (cases[i].room >= 0) {
      environments.push_back({"LD_PRELOAD=" KORVENAL_FAULT_SHIM,
                              "KORVENAL_FAULT_FILE=" + cases[i].file,
                              "KORVENAL_FAULT_ROOM=" + std::to_string(cases[i].room),
                              std::string("KORVENAL_FAULT_ERRNO=") + cases[i].error.name});
      continue;
    }
    environments.push_back({"LD_PRELOAD=" KORVENAL_FAULT_SHIM,
                            "KORVENAL_FAULT_FILE=" + cases[i].file,
                            std::string("KORVENAL_FAULT_CALL=") + CallName(cases[i].call) +
                                (cases[i].unlink_fails_too ? "+unlink" : ""),
                            "KORVENAL_FAULT_NTH=" + std::to_string(cases[i].nth),
                            std::string("KORVENAL_FAULT_ERRNO=") + cases[i].error.name});
  }
  std::vector<Observed> runs =
      RunAll(directories, environments, scenario.standard_streams, scenario.views);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& row = cases[i];
    Expectation expected =
        row.room >= 0 ? ExpectWithRoom(facts, static_cast<size_t>(row.room), row.error.value)
                      : Expect(facts, row.file, row.role, row.call, row.error.value, row.nth);
    expected.temporary_left = row.temporary_left;
    CheckRun(scenario, facts, row, expected, runs[i], tree_listing);
  }
  return static_cast<int>(cases.size());
}

TEST(InjectedFailures, EveryFileCallEndsTheRunAsTheRulesSay) {
  int total = 0;
  for (const Scenario& scenario : Scenarios()) {
    int count = RunTable(scenario, FailedCalls::kOnFiles);
    std::cout << "[" << scenario.name << "] " << count << " injected-failure cases run\n";
    EXPECT_GT(count, 0);
    total += count;
  }
  std::cout << total << " injected-failure cases run on the files\n";
}

TEST(InjectedFailures, EveryNameLookupCallEndsTheRunAsTheFileItselfWould) {
  int total = 0;
  for (const Scenario& scenario : Scenarios()) {
    int count = RunTable(scenario, FailedCalls::kOnNameLookups);
    std::cout << "[" << scenario.name << "] " << count << " injected-failure cases run\n";
    total += count;
  }
  EXPECT_GT(total, 0);
  std::cout << total << " injected-failure cases run on the name lookups\n";
}

}  // namespace
