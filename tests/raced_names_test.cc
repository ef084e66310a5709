// SPDX-License-Identifier: MIT
// Runs of the built program while another process swaps an area's directory,
// over and over, with a link to a directory whose DESCRIPT.ION is a FIFO or a
// device node. A look by name before an open by name would let the open reach
// whatever the name leads to by then: a writer waiting on the FIFO would be
// let go, and the device's open would act. Each run must count what it can,
// write its report whole, open neither, and leave nothing behind; so must a
// run where /proc, which the open of what was looked at goes through, is
// hidden.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "support/expected_report.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// Lines that name the swapped area: enough for the swap to fall between a
// look and an open many times over, a second or two of run.
constexpr int kRacedLines = 5000;
constexpr uint16_t kSteadyDownloads = 900;

// How the tree spells what the list names in capitals.
enum class Spelling { kAsListed, kLowerCase };
// What waits in the directory swapped in.
enum class Trap { kFifo, kDevice };

struct Case {
  const char* label;
  Trap trap;
  Spelling spelling;
};

std::string Spelled(Spelling spelling, std::string name) {
  if (spelling == Spelling::kLowerCase) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  }
  return name;
}

// The paths of one case's tree: STEADY always counts, AREA is exchanged with
// SWAP, a link to TRAP, whose DESCRIPT.ION is the trap.
struct RacedTree {
  std::string area;
  std::string swap;
  std::string trap_file;
};

RacedTree WriteRacedTree(const TempDir& dir, Spelling spelling) {
  dir.Write("KORVENAL.CFG", "DIRFILE: AREAS.LST\r\nANSIFILE: TOP.ANS\r\n");
  std::string list = "STEADY C:FILES\\STEADY Always there\r\n";
  for (int line = 0; line < kRacedLines; ++line) list += "RACED C:FILES\\AREA Swapped\r\n";
  dir.Write("AREAS.LST", list);
  dir.Write(Spelled(spelling, "FILES/STEADY/DESCRIPT.ION"),
            "STEADY.ZIP @d" + std::to_string(kSteadyDownloads) + "\r\n");
  dir.Write(Spelled(spelling, "FILES/AREA/DESCRIPT.ION"), "AREA.ZIP @d1\r\n");
  dir.MakeDir(Spelled(spelling, "TRAP"));
  RacedTree tree{dir.At(Spelled(spelling, "FILES/AREA")), dir.At(Spelled(spelling, "FILES/SWAP")),
                 dir.At(Spelled(spelling, "TRAP/DESCRIPT.ION"))};
  EXPECT_EQ(symlink(("../" + Spelled(spelling, "TRAP")).c_str(), tree.swap.c_str()), 0);
  return tree;
}

// The report when STEADY and at least nine of the raced lines counted: the
// rest of the raced lines, counted or not, fall below the top ten.
std::string SteadyAndNineRaced() {
  std::vector<std::pair<std::string, uint16_t>> ranked = {{"STEADY", kSteadyDownloads}};
  for (int row = 0; row < 9; ++row) ranked.push_back({"RACED", 1});
  return ExpectedReport(RowsScaledToTheirTotal(ranked));
}

// The names in `directory` and below it, in order; a link's target is not
// entered.
std::vector<std::string> NamesBelow(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    names.push_back(entry.path().lexically_relative(directory).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> With(std::vector<std::string> names, const std::string& added) {
  names.push_back(added);
  std::sort(names.begin(), names.end());
  return names;
}

// A forked process that runs `body`, which never returns, until the scope
// ends; then it is killed and reaped.
class Child {
 public:
  explicit Child(const std::function<void()>& body) : pid_(fork()) {
    if (pid_ == 0) {
      body();
      _exit(0);
    }
  }
  ~Child() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool Started() const { return pid_ > 0; }

 private:
  pid_t pid_;
};

bool Exchange(const std::string& a, const std::string& b) {
  return syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// A count that a child adds to and the test reads, in memory both share.
class SharedCount {
 public:
  SharedCount()
      : count_(static_cast<std::atomic<long>*>(mmap(nullptr, sizeof(std::atomic<long>),
                                                    PROT_READ | PROT_WRITE,
                                                    MAP_SHARED | MAP_ANONYMOUS, -1, 0))) {
    new (count_) std::atomic<long>(0);
  }
  ~SharedCount() { munmap(count_, sizeof(std::atomic<long>)); }
  SharedCount(const SharedCount&) = delete;
  SharedCount& operator=(const SharedCount&) = delete;
  void Add() { count_->fetch_add(1, std::memory_order_relaxed); }
  long Value() const { return count_->load(std::memory_order_relaxed); }

 private:
  std::atomic<long>* count_;
};

// Watches a trap for being opened. A FIFO: a writer waits in its open, and
// each time an open by a reader lets it go, it counts one and waits again. A
// device node: inotify reports every open of it (a look by O_PATH is none).
class TrapWatch {
 public:
  TrapWatch(Trap trap, const std::string& path) : trap_(trap), path_(path) {
    if (trap == Trap::kFifo) {
      ready_ = mkfifo(path.c_str(), 0644) == 0;
      writer_ = std::make_unique<Child>([this] {
        for (;;) {
          int fd = open(path_.c_str(), O_WRONLY);
          if (fd < 0) continue;
          releases_.Add();
          close(fd);
        }
      });
      ready_ = ready_ && writer_->Started();
    } else {
      ready_ = mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;  // as /dev/null
      notify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      ready_ = ready_ && notify_ >= 0 && inotify_add_watch(notify_, path.c_str(), IN_OPEN) >= 0;
    }
  }
  ~TrapWatch() {
    if (notify_ >= 0) close(notify_);
  }
  bool Ready() const { return ready_; }

  // How often the trap was opened so far.
  long Opens() {
    if (trap_ == Trap::kFifo) return releases_.Value();
    char events[4096];
    ssize_t got;
    while ((got = read(notify_, events, sizeof events)) > 0) {
      for (ssize_t at = 0; at < got;) {
        auto* event = reinterpret_cast<inotify_event*>(events + at);
        if ((event->mask & IN_OPEN) != 0) ++opens_;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return opens_;
  }

  // Opens the trap as a reader would, so that the watch is seen to notice;
  // false when it did not.
  bool NoticesAnOpen() {
    long before = Opens();
    int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    for (int waited = 0; waited < 200 && Opens() == before; ++waited) poll(nullptr, 0, 10);
    close(fd);
    return Opens() > before;
  }

 private:
  Trap trap_;
  std::string path_;
  bool ready_ = false;
  SharedCount releases_;
  std::unique_ptr<Child> writer_;
  int notify_ = -1;
  long opens_ = 0;
};

void SkipUnlessTrapCanBeMade(const Case& row) {
  KORVENAL_LINUX_ONLY();
  if (row.trap == Trap::kDevice && geteuid() != 0) {
    GTEST_SKIP() << "a device node is made with mknod, which needs root";
  }
}

class RacedNames : public ::testing::TestWithParam<Case> {};

TEST_P(RacedNames, RunNeverOpensWhatIsSwappedInUnderTheName) {
  const Case& row = GetParam();
  SkipUnlessTrapCanBeMade(row);
  if (IsSkipped()) return;
  TempDir dir;
  RacedTree tree = WriteRacedTree(dir, row.spelling);
  TrapWatch watch(row.trap, tree.trap_file);
  ASSERT_TRUE(watch.Ready()) << row.label << ": " << std::strerror(errno);
  if (!Exchange(tree.area, tree.swap) || !Exchange(tree.area, tree.swap)) {
    GTEST_SKIP() << "this file system exchanges no names (renameat2 RENAME_EXCHANGE): "
                 << std::strerror(errno);
  }
  if (row.trap == Trap::kDevice && !watch.NoticesAnOpen()) {
    GTEST_SKIP() << "a device node cannot be opened here, so no open of one can be seen";
  }
  long opens_before = watch.Opens();
  std::vector<std::string> names_before = NamesBelow(dir.path());

  SharedCount exchanges;
  RunResult run;
  {
    Child swapper([&] {
      for (;;) {
        if (Exchange(tree.area, tree.swap)) exchanges.Add();
      }
    });
    ASSERT_TRUE(swapper.Started());
    RunOptions options;
    options.timeout_seconds = 30;
    run = RunKorvenalIn(dir.path(), options);
  }
  // The swap stopped where it stopped: the area's own directory back.
  struct stat area;
  if (lstat(tree.area.c_str(), &area) == 0 && S_ISLNK(area.st_mode)) Exchange(tree.area, tree.swap);

  EXPECT_EQ(watch.Opens() - opens_before, 0) << row.label << ": the trap was opened";
  EXPECT_GT(exchanges.Value(), kRacedLines / 10) << row.label << ": the swap hardly ran";
  EXPECT_EQ(run.exit_status, 0) << row.label << ": " << run.console;
  EXPECT_EQ(run.console, std::string(kExpectedBanner) + "TOP.ANS created.\n") << row.label;
  EXPECT_EQ(ReadWholeFile(dir.At("TOP.ANS")), SteadyAndNineRaced()) << row.label;
  EXPECT_EQ(NamesBelow(dir.path()), With(names_before, "TOP.ANS")) << row.label;
  // The watch still sees an open of the trap: had the run opened it, it
  // would have been seen.
  EXPECT_TRUE(watch.NoticesAnOpen()) << row.label;
}

INSTANTIATE_TEST_SUITE_P(
    SwappedInTraps, RacedNames,
    ::testing::Values(Case{"FIFO, names as listed", Trap::kFifo, Spelling::kAsListed},
                      Case{"FIFO, names folded", Trap::kFifo, Spelling::kLowerCase},
                      Case{"device, names as listed", Trap::kDevice, Spelling::kAsListed},
                      Case{"device, names folded", Trap::kDevice, Spelling::kLowerCase}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string name = info.param.label;
      name.erase(std::remove_if(name.begin(), name.end(),
                                [](unsigned char c) { return !std::isalnum(c); }),
                 name.end());
      return name;
    });

constexpr char kUnshare[] = "/usr/bin/unshare";

// Where /proc is not the system's, a file is looked at by name and opened
// by name: a FIFO or a device that is there when looked at is still never
// opened. A tmpfs over /proc, in a mount namespace of the run's own, holds
// entries where /proc/self/fd would have them, each a configuration and a
// counter file of its own: a run that opened through them would read those.
// The report goes to the standard output, out of the way of the report
// file's own use of /proc.
TEST(HiddenProc, FilesAreLookedAtByNameAndNoTrapIsOpened) {
  KORVENAL_THIS_MACHINE_ONLY();
#if KORVENAL_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtime in the program reads /proc itself";
#endif
  if (geteuid() != 0) GTEST_SKIP() << "hiding /proc takes a mount namespace, which needs root";
  TempDir dir;
  dir.Write("KORVENAL.CFG", "DIRFILE: AREAS.LST\r\nANSIFILE:\r\n");
  dir.Write("AREAS.LST",
            "STEADY C:FILES\\STEADY Spelled as listed\r\nLOWER C:FILES\\LOWER Lower case\r\n"
            "PIPE C:FILES\\PIPE A FIFO\r\nNODE C:FILES\\NODE A device\r\n");
  dir.Write("FILES/STEADY/DESCRIPT.ION", "STEADY.ZIP @d900\r\n");
  dir.Write("FILES/lower/descript.ion", "LOWER.ZIP @d7\r\n");
  dir.MakeDir("FILES/PIPE");
  dir.MakeDir("FILES/NODE");
  TrapWatch fifo(Trap::kFifo, dir.At("FILES/PIPE/DESCRIPT.ION"));
  TrapWatch device(Trap::kDevice, dir.At("FILES/NODE/DESCRIPT.ION"));
  ASSERT_TRUE(fifo.Ready() && device.Ready()) << std::strerror(errno);
  if (!device.NoticesAnOpen()) GTEST_SKIP() << "a device node cannot be opened here";
  RunOptions options;
  options.timeout_seconds = 20;
  if (RunProgram(kUnshare, {"-m", "--propagation", "private", "true"}, dir.path(), options)
          .exit_status != 0) {
    GTEST_SKIP() << "no mount namespace can be made here (unshare -m)";
  }
  long fifo_opens = fifo.Opens();
  long device_opens = device.Opens();
  std::vector<std::string> names_before = NamesBelow(dir.path());

  std::vector<std::string> arguments = {
      "-m", "--propagation", "private", "/bin/sh", "-c",
      "mount -t tmpfs none /proc && mkdir -p /proc/self/fd && for n in 3 4 5 6 7 8 9; do "
      "printf 'DIRFILE: BOGUS.LST\\r\\nANSIFILE: BOGUS.ANS\\r\\n@d5000\\r\\n' > /proc/self/fd/$n; "
      "done && exec \"$@\"",
      "hide-proc"};
  for (const std::string& word : KorvenalCommand()) arguments.push_back(word);
  RunResult run = RunProgram(kUnshare, arguments, dir.path(), options);

  EXPECT_EQ(run.exit_status, 0) << run.console;
  EXPECT_EQ(run.console, std::string(kExpectedBanner) + " created.\n");
  EXPECT_EQ(run.standard_output,
            ExpectedReport(RowsScaledToTheirTotal({{"STEADY", 900}, {"LOWER", 7}})));
  EXPECT_EQ(fifo.Opens() - fifo_opens, 0) << "the FIFO's writer was let go";
  EXPECT_EQ(device.Opens() - device_opens, 0) << "the device was opened";
  EXPECT_EQ(NamesBelow(dir.path()), names_before);
  EXPECT_TRUE(fifo.NoticesAnOpen());
  EXPECT_TRUE(device.NoticesAnOpen());
}

}  // namespace
