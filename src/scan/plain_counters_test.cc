// SPDX-License-Identifier: MIT
#include "scan/plain_counters.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "files/failure.h"
#include "gtest/gtest.h"
#include "scan/counter_parse.h"
#include "support/program_state.h"
#include "support/scan_setup.h"
#include "support/temp_dir.h"

namespace {

TEST(ReadPlainCounter, ReadsTheCommonCounterAndLeavesEverythingElse) {
  struct Row {
    std::string bytes;  // the buffer ends behind them
    bool found;
    uint32_t value;
    size_t length;
  };
  const Row rows[] = {
      {"@d5 ", true, 5, 3},
      {"@d0\r", true, 0, 3},
      {"@d417\r\n", true, 417, 5},
      {"@d00000005\t", true, 5, 10},
      {"@d99999999 ", true, 99999999, 10},
      {"@d12345678\x1A", true, 12345678, 10},
      {std::string("@d7\0", 4), true, 7, 3},
      {"@d1 x", true, 1, 3},
      {"@d123456789 ", false, 0, 0},  // nine digits: ReadNumber checks the range
      {"@d5", false, 0, 0},           // the token may go on in the next buffer
      {"@d12345678", false, 0, 0},
      {"@d", false, 0, 0},
      {"@d5x ", false, 0, 0},
      {"@d5! ", false, 0, 0},  // 0x21, the lowest byte of a token
      {"@d5. ", false, 0, 0},
      {"@d5/ ", false, 0, 0},
      {"@d5: ", false, 0, 0},
      {"@d5\x7F ", false, 0, 0},
      {"@d5\xB0 ", false, 0, 0},
      {"@d\xB5 ", false, 0, 0},  // '5' with the high bit set
      {"@d 5 ", false, 0, 0},
      {"@d\r\n5 ", false, 0, 0},
      {"@d+5 ", false, 0, 0},
      {"@d-5 ", false, 0, 0},
      {"@d$1F ", false, 0, 0},
      {"@d3@d4 ", false, 0, 0},
      {"@D5 ", false, 0, 0},
      {"@@d5 ", false, 0, 0},
      {"@x5 ", false, 0, 0},
      {"\x1A@d5 ", false, 0, 0},
  };
  for (const Row& row : rows) {
    // What stands behind the stop byte must not matter: digits there would
    // lengthen a token that the end cuts off, blanks would end it.
    for (char behind : {'9', ' '}) {
      std::string buffer = row.bytes + kCounterStop + std::string(kPlainCounterReach, behind);
      PlainCounter counter = ReadPlainCounter(buffer.data());
      EXPECT_EQ(counter.found, row.found) << row.bytes << " behind: '" << behind << "'";
      if (!row.found || !counter.found) continue;
      EXPECT_EQ(counter.value, row.value) << row.bytes;
      EXPECT_EQ(counter.length, row.length) << row.bytes;
    }
  }
}

// A file as a string, read in buffers of `read_size` bytes as the text file
// reads a regular file, with what the scan's general readers would do.
struct ModelReader {
  std::string bytes;
  size_t read_size;
  size_t position = 0;

  bool AtEnd() const { return position == bytes.size() || bytes[position] == kCtrlZ; }
  char ReadChar() { return position < bytes.size() ? bytes[position++] : kCtrlZ; }

  // "@d", one to eight digits and a byte up to 0x20, in the buffer that
  // holds the "@".
  bool CommonCounterAt(size_t at, uint32_t& value, size_t& length) const {
    size_t buffer_end = std::min(bytes.size(), (at / read_size + 1) * read_size);
    if (bytes.compare(at, 2, "@d") != 0) return false;
    size_t digits = 0;
    value = 0;
    while (at + 2 + digits < buffer_end && digits < 9 && bytes[at + 2 + digits] >= '0' &&
           bytes[at + 2 + digits] <= '9') {
      value = value * 10 + static_cast<uint32_t>(bytes[at + 2 + digits] - '0');
      ++digits;
    }
    length = 2 + digits;
    return digits >= 1 && digits <= 8 && at + length < buffer_end &&
           static_cast<unsigned char>(bytes[at + length]) <= 0x20;
  }

  // The bytes that ReadChar, ReadChar and ReadNumber take at the "@" at `at`
  // without adding anything or leaving a failure, all in its buffer: "@" and
  // a byte but "d", or "@d" and a token of at most 32 bytes that has no sign
  // or "$" in front and is not all digits. 0 when they do more than that.
  size_t PassedAt(size_t at) const {
    size_t buffer_end = std::min(bytes.size(), (at / read_size + 1) * read_size);
    if (bytes[at] != '@' || at + 1 >= buffer_end) return 0;
    if (bytes[at + 1] != 'd') return 2;
    size_t token = 0;
    while (token < 32 &&
           at + 2 + token<buffer_end&& static_cast<unsigned char>(bytes[at + 2 + token])> 0x20) {
      ++token;
    }
    if (token == 0 || (token < 32 && at + 2 + token == buffer_end)) return 0;
    std::string text = bytes.substr(at + 2, token);
    if (text[0] == '+' || text[0] == '-' || text[0] == '$') return 0;
    if (text.find_first_not_of("0123456789") == std::string::npos) return 0;
    return 2 + token;
  }

  uint64_t SumPlainCounters() {
    uint64_t sum = 0;
    while (!AtEnd()) {
      uint32_t value;
      size_t length;
      if (bytes[position] != '@') {
        ++position;
      } else if (CommonCounterAt(position, value, length)) {
        sum += value;
        position += length;
      } else if (size_t passed = PassedAt(position)) {
        position += passed;
      } else {
        break;
      }
    }
    return sum;
  }
};

class PlainCounters : public ::testing::Test {
 protected:
  void SetUp() override { ResetProgramState(); }

  // Binds `file_` to a new file of `bytes` in the temporary directory and
  // opens it, tested.
  void OpenWith(const std::string& bytes) {
    BindFile(file_, ShortText<>(dir_.Write("in", bytes)));
    OpenRead(file_);
    ASSERT_EQ(TakeFailure(), 0);
  }

  TempDir dir_;
  ScanBuffer buffer_;
  ScanFile file_{buffer_};
};

TEST_F(PlainCounters, GiveZeroAndFailWith104OnAFileNotOpenForReading) {
  BindFile(file_, ShortText<>(dir_.At("out")));
  OpenWrite(file_);
  ASSERT_EQ(TakeFailure(), 0);
  EXPECT_EQ(SumPlainCounters(file_), 0u) << "while writing";
  EXPECT_EQ(TakeFailure(), kNotOpenForReading) << "while writing";
  CloseFile(file_);
  ASSERT_EQ(TakeFailure(), 0);
  EXPECT_EQ(SumPlainCounters(file_), 0u) << "when closed";
  EXPECT_EQ(TakeFailure(), kNotOpenForReading) << "when closed";
}

TEST_F(PlainCounters, StayIdleWhileAFailureIsPending) {
  OpenWith("@d5 @d7 ");
  PendingFailure = kInvalidNumber;
  EXPECT_EQ(SumPlainCounters(file_), 0u);
  EXPECT_EQ(TakeFailure(), kInvalidNumber);
  EXPECT_EQ(SumPlainCounters(file_), 12u) << "nothing was consumed";
}

// The marks that a scan left behind name the buffer's fill; after a reset
// the fills count from zero again, so the reset must forget them too.
TEST_F(PlainCounters, UseNoMarksOfTheFileBeforeAReset) {
  OpenWith("@d1 @d2 @d+4 " + std::string(40, '.') + "@d3 ");
  ASSERT_EQ(SumPlainCounters(file_), 3u);
  ASSERT_EQ(ReadChar(file_), '@') << "stopped in front of \"@d+4\"";
  ResetScanFile(file_);
  OpenWith(std::string(6, '.') + "@d40 @d500 " + std::string(30, '.') + "@d6000 ");
  EXPECT_EQ(SumPlainCounters(file_), 6540u);
  EXPECT_TRUE(AtEnd(file_));
}

// An "@" that the general readers would pass to no effect is passed, with
// exactly the bytes they would take; one they must read, or one whose bytes
// run on into the next buffer, is left to them.
TEST_F(PlainCounters, PassWhatTheGeneralReadersPassToNoEffect) {
  const std::string letters_32(32, 'a');
  struct Row {
    std::string bytes;
    size_t read_size;
    uint64_t sum;
    std::string rest;  // in front of it the scan stops
  };
  const Row rows[] = {
      {"@x@d5 ", 64, 5, ""},
      {"@@d5 @@@d6 ", 64, 6, ""},  // "@@" is passed, and so is the "@" in it
      {"@\x1A@d5 ", 64, 5, ""},    // ReadChar takes a Ctrl-Z behind the "@"
      {"@dave@d5 @d6 ", 64, 6, ""},
      {"@d3.@d5 @d6\r\n", 64, 6, ""},
      {"@d" + letters_32 + "@d5 ", 64, 5, ""},  // the token ends after 32 bytes
      {"@d" + std::string(30, 'a') + "@d5 ", 64, 0, ""},
      {"@d+5 @d1 ", 64, 0, "@d+5 @d1 "},
      {"@d-x @d1 ", 64, 0, "@d-x @d1 "},
      {"@d$1F @d1 ", 64, 0, "@d$1F @d1 "},
      {"@d123456789 @d1 ", 64, 0, "@d123456789 @d1 "},
      {"@d 5 @d1 ", 64, 0, "@d 5 @d1 "},
      {"..@x@d1 ", 3, 0, "@x@d1 "},             // "x" is in the next buffer
      {"@dab @d1 ", 4, 0, "@dab @d1 "},         // the token may go on there
      {"@dabc @d1 ", 5, 0, "@dabc @d1 "},       // as here, where it does not
      {"@d" + letters_32 + "@d1 ", 34, 1, ""},  // a whole token needs no next buffer
  };
  for (const Row& row : rows) {
    ResetProgramState();
    ASSERT_TRUE(UseScanSetup(SearchKernel::kPortable, row.read_size));
    ASSERT_NO_FATAL_FAILURE(OpenWith(row.bytes));
    EXPECT_EQ(SumPlainCounters(file_), row.sum) << row.bytes;
    std::string rest;
    while (!AtEnd(file_)) rest += ReadChar(file_);
    EXPECT_EQ(rest, row.rest) << row.bytes;
    EXPECT_EQ(PendingFailure, 0) << row.bytes;
    CloseFile(file_);
  }
}

// Random steps of AtEnd, ReadChar and SumPlainCounters, the same on the file
// and on the model, with every kernel and buffer ends anywhere: the fast
// path must stop exactly where the model stops and add what it adds.
TEST_F(PlainCounters, AgreeWithTheByteLoopAtEveryBufferSizeAndKernel) {
  const std::string pieces[] = {"@d",
                                "@d5 ",
                                "@d12345678\r",
                                "@d123456789 ",
                                "@",
                                "@@d1 ",
                                "d",
                                "7",
                                "\x1A",
                                " ",
                                "\r",
                                "\n",
                                "@d1",
                                "x",
                                "@d7!",
                                "@d 3 ",
                                "@d42\x1A",
                                "@D9 ",
                                "@x",
                                "@dave",
                                "@d3.",
                                "@d+5 ",
                                "@d$1F",
                                "@d-x ",
                                "@\x1A",
                                std::string(29, 'a')};
  const size_t read_sizes[] = {1, 2, 3, 4, 5, 7, 8, 10, 11, 12, 13, 16, 63, 64, 65, 4096};
  for (SearchKernel kernel : MachineKernels()) {
    for (size_t read_size : read_sizes) {
      ASSERT_TRUE(UseScanSetup(kernel, read_size));
      for (unsigned seed = 0; seed < 40; ++seed) {
        const std::string label = SetupLabel(kernel, read_size) + ", seed " + std::to_string(seed);
        std::mt19937 random(seed);
        ModelReader model{"", read_size};
        // Some files put a stretch of filler first, so that counters fall
        // around the ends of a searched stretch and of a long buffer.
        if (seed % 4 == 0) model.bytes.assign(4096 - random() % 12, 'a');
        for (size_t n = random() % 60; n > 0; --n)
          model.bytes += pieces[random() % std::size(pieces)];
        ASSERT_NO_FATAL_FAILURE(OpenWith(model.bytes));
        for (int step = 0; step < 60; ++step) {
          switch (random() % 4) {
            case 0:
              ASSERT_EQ(AtEnd(file_), model.AtEnd()) << label << " step " << step;
              break;
            case 1:
              ASSERT_EQ(ReadChar(file_), model.ReadChar()) << label << " step " << step;
              break;
            default:
              ASSERT_EQ(SumPlainCounters(file_), model.SumPlainCounters())
                  << label << " step " << step;
              break;
          }
        }
        // The same bytes are left: both stopped in the same place.
        std::string rest;
        std::string model_rest;
        for (size_t i = model.position; i <= model.bytes.size(); ++i) {
          rest += ReadChar(file_);
          model_rest += model.ReadChar();
        }
        ASSERT_EQ(rest, model_rest) << label;
        ASSERT_TRUE(AtEnd(file_)) << label;
        ASSERT_EQ(PendingFailure, 0) << label;
        CloseFile(file_);
      }
    }
  }
}

}  // namespace
