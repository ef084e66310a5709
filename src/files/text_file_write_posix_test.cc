// SPDX-License-Identifier: MIT
// Writing through the 128-byte transfer buffer, and which write statement
// notices that the host takes no more.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/failure.h"
#include "files/text_file.h"
#include "gtest/gtest.h"
#include "support/program_state.h"
#include "support/temp_dir.h"

namespace {

constexpr size_t kStatementSize = 30;

// The bytes of write statement `number` (from 1), all different per statement.
std::string Statement(int number) {
  return std::string(kStatementSize, static_cast<char>('a' + number));
}

long long FileSize(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

class TextFileWriting : public ::testing::Test {
 protected:
  void SetUp() override { ResetProgramState(); }
  TempDir dir_;
  OutputFile file_;
};

TEST_F(TextFileWriting, HandsOverWhole128ByteBlocksAndTheRestAtClose) {
  std::string path = dir_.At("out");
  BindFile(file_, ShortText<>(path));
  OpenWrite(file_);
  ASSERT_EQ(TakeFailure(), 0);
  const std::string piece(50, 'w');
  std::vector<long long> sizes;
  for (int i = 0; i < 6; ++i) {
    WriteText(file_, ShortText<>(piece));
    sizes.push_back(FileSize(path));
  }
  EXPECT_EQ(sizes, (std::vector<long long>{0, 0, 128, 128, 128, 256}));
  WriteLineEnd(file_);
  CloseFile(file_);
  EXPECT_EQ(TakeFailure(), 0);
  std::string expected;
  for (int i = 0; i < 6; ++i) expected += piece;
  EXPECT_EQ(ReadWholeFile(path), expected + "\r\n");
}

enum class SizeSignal { kDefault, kIgnored };

// In a child: standard output into `captured`, a file size limit of `limit`
// bytes, then 30-byte strict write statements into `report` until one stops.
void WriteStatementsUnderSizeLimit(const std::string& report, const std::string& captured,
                                   rlim_t limit, SizeSignal size_signal) {
  int out = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(out, STDOUT_FILENO);
  close(out);
  if (size_signal == SizeSignal::kIgnored) std::signal(SIGXFSZ, SIG_IGN);
  rlimit size_limit;
  getrlimit(RLIMIT_FSIZE, &size_limit);
  size_limit.rlim_cur = limit;
  setrlimit(RLIMIT_FSIZE, &size_limit);
  OutputFile file;
  BindFile(file, ShortText<>(report));
  OpenWrite(file);
  if (TakeFailure() != 0) std::_Exit(1);
  for (int number = 1; number <= 20; ++number) {
    WriteText(file, ShortText<>(Statement(number)));
    StopOnFailure(JoinText("write statement ", IntToText(number)).view());
  }
  std::_Exit(0);
}

TEST_F(TextFileWriting, FileSizeLimitStopsAtTheStatementThatFillsTheBlock) {
  struct Row {
    rlim_t limit;
    SizeSignal size_signal;
    int stopping_statement;
    size_t bytes_in_file;
  };
  // A regular file that takes part of a block is full at once: trying the
  // rest again would only draw SIGXFSZ, which ends a process by default.
  const Row rows[] = {
      // The first block (statement 5) fits; the second, handed over when
      // statement 9 fills it, is cut short by the host.
      {200, SizeSignal::kDefault, 9, 200},
      // The first block fits exactly; the host refuses the second outright.
      {128, SizeSignal::kIgnored, 9, 128},
      // The first block is cut short.
      {100, SizeSignal::kDefault, 5, 100},
  };
  for (const Row& row : rows) {
    std::string report = dir_.At("report");
    std::string captured = dir_.At("stdout");
    EXPECT_EXIT(WriteStatementsUnderSizeLimit(report, captured, row.limit, row.size_signal),
                ::testing::ExitedWithCode(kDiskFull), "")
        << "limit " << row.limit;
    EXPECT_EQ(ReadWholeFile(captured), "Runtime error 101 at write statement " +
                                           std::to_string(row.stopping_statement) + ".\r\n")
        << "limit " << row.limit;
    std::string written;
    for (int number = 1; number <= row.stopping_statement; ++number) written += Statement(number);
    EXPECT_EQ(ReadWholeFile(report), written.substr(0, row.bytes_in_file)) << "limit " << row.limit;
  }
}

// A file that gathers its bytes hands them over only when told, in one
// call; one told of more than its buffer holds, or filled past it, hands
// over blocks as the writes fill them.
TEST_F(TextFileWriting, GatheredBytesGoOutWholeAndTooManyGoOutInBlocks) {
  struct Row {
    const char* label;
    size_t announced;                  // the length GatherWrites is told
    size_t written;                    // bytes then written, 50 at a time
    std::vector<long long> sizes;      // the file's size after each 50
    long long before_close;            // after HandOverGathered
  };
  const Row rows[] = {
      {"all of it gathered", 300, 300, {0, 0, 0, 0, 0, 0}, 300},
      {"more announced than the buffer holds", 3000, 300, {0, 0, 128, 128, 128, 256}, 256},
      {"more written than the buffer holds", 2048, 2100, {}, 2048},
  };
  for (const Row& row : rows) {
    std::string path = dir_.At(std::string("out-") + std::to_string(row.announced));
    BufferedTextFile<2048> file;
    BindFile(file, ShortText<>(path));
    OpenWrite(file);
    ASSERT_EQ(TakeFailure(), 0) << row.label;
    GatherWrites(file, row.announced);
    const std::string piece(50, 'g');
    std::vector<long long> sizes;
    std::string expected;
    for (size_t done = 0; done < row.written; done += piece.size()) {
      WriteText(file, ShortText<>(piece));
      expected += piece;
      if (!row.sizes.empty()) sizes.push_back(FileSize(path));
    }
    EXPECT_EQ(sizes, row.sizes) << row.label;
    EXPECT_FALSE(HandOverGathered(file)) << row.label;
    EXPECT_EQ(FileSize(path), row.before_close) << row.label;
    CloseFile(file);
    EXPECT_EQ(TakeFailure(), 0) << row.label;
    EXPECT_EQ(ReadWholeFile(path), expected) << row.label;
  }
}

// In a child: the file size limit, 20 gathered statements of 30 bytes, then
// the gathered bytes handed over; the exit status tells the failure and
// whether a statement (1) or the close (2) would have met it.
void GatherUnderSizeLimit(const std::string& report, rlim_t limit) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit size_limit;
  getrlimit(RLIMIT_FSIZE, &size_limit);
  size_limit.rlim_cur = limit;
  setrlimit(RLIMIT_FSIZE, &size_limit);
  BufferedTextFile<2048> file;
  BindFile(file, ShortText<>(report));
  OpenWrite(file);
  if (TakeFailure() != 0) std::_Exit(90);
  GatherWrites(file, 20 * kStatementSize);
  for (int number = 1; number <= 20; ++number) WriteText(file, ShortText<>(Statement(number)));
  bool by_statement = HandOverGathered(file);
  uint16_t failure = TakeFailure();
  std::_Exit(failure != kDiskFull ? 91 : by_statement ? 1 : 2);
}

// The one call fails as the blocks would have: where the room ends in a full
// block, a statement meets it; in the last, partial one, the close does; and
// the file holds what the room took.
TEST_F(TextFileWriting, AGatheredWriteFailsWhereItsBlockWouldHave) {
  struct Row {
    rlim_t limit;
    int met_by;  // 1: a write statement, 2: the close
  };
  // 600 bytes: four full blocks and 88 bytes.
  const Row rows[] = {{0, 1}, {100, 1}, {128, 1}, {129, 1}, {383, 1}, {511, 1},
                      {512, 2}, {513, 2}, {599, 2}};
  std::string written;
  for (int number = 1; number <= 20; ++number) written += Statement(number);
  for (const Row& row : rows) {
    std::string report = dir_.At("gathered");
    EXPECT_EXIT(GatherUnderSizeLimit(report, row.limit), ::testing::ExitedWithCode(row.met_by), "")
        << "limit " << row.limit;
    EXPECT_EQ(ReadWholeFile(report), written.substr(0, row.limit)) << "limit " << row.limit;
  }
}

}  // namespace
