// SPDX-License-Identifier: MIT
#include "scan/plain_counters.h"

#include <algorithm>
#include <bit>

#include "files/number_token.h"
#include "scan/byte_words.h"
#include "scan/counter_parse.h"
#include "scan/counter_search.h"

namespace {

static_assert(kScanSlack >= 1 + kPlainCounterReach, "the stop byte and the parse's reach");
static_assert(kScanSlack >= 7, "a word read from the buffer's last byte on");

// Finds the marks of the next stretch of the buffer, from the position on.
void SearchStretch(ScanFile& file) {
  CounterMarks& marks = file.marks;
  file.buffer[file.end] = kCounterStop;  // in the slack behind the buffer
  size_t stretch_end =
      file.end - file.position > kMarkStretch ? file.position + kMarkStretch : file.end;
  marks.count = FindCounterMarks(file.buffer, file.position, stretch_end, marks.offsets);
  marks.next = 0;
  marks.searched_end = stretch_end;
  marks.fill = file.fills;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The first byte of 0x20 or below in bytes[begin, limit), or `limit`, found
// eight bytes at a time. A word that starts before `limit` may reach into the
// slack behind the buffer; what it finds there lies beyond `limit`.
size_t TokenEnd(const char* bytes, size_t begin, size_t limit) {
  for (size_t at = begin; at < limit; at += 8) {
    uint64_t word = LoadLittle64(bytes + at);
    // Subtracting 0x21 borrows from no byte below the lowest of them.
    uint64_t ends = (word - 0x2121212121212121) & ~word & kHighBits;
    if (ends != 0) return std::min(limit, at + static_cast<size_t>(std::countr_zero(ends)) / 8);
  }
  return limit;
}

// Where the general readers would stop after the "@" at `mark`, which starts
// no common counter, when they pass it to no effect within the buffer: ReadChar
// and ReadChar over "@" and any byte but "d", or over "@d" and then ReadNumber
// over a token that is no number. 0 when only they can tell: a Ctrl-Z, a
// token that may be a number or may go on in the next buffer, blanks that
// ReadNumber would skip. Kept out of the loop over the marks, whose registers
// it would otherwise take.
[[gnu::noinline]] size_t PassedWithoutEffect(const ScanFile& file, size_t mark) {
  const char* const bytes = file.buffer;
  if (bytes[mark] != '@' || mark + 1 >= file.end) return 0;
  if (bytes[mark + 1] != 'd') return mark + 2;
  // ReadNumber reads a token of at most kMaxTokenLength bytes. Without a
  // sign or "$" in front, it is a number only if all of it is digits.
  size_t token = mark + 2;
  if (token >= file.end) return 0;
  char first = bytes[token];
  if (!IsTokenByte(first) || first == '+' || first == '-' || first == '$') return 0;
  size_t limit = file.end - token > kMaxTokenLength ? token + kMaxTokenLength : file.end;
  size_t token_end = TokenEnd(bytes, token, limit);
  if (token_end == file.end && token_end - token < kMaxTokenLength) return 0;  // it may go on
  if (IsDigit(first) && std::all_of(bytes + token, bytes + token_end, IsDigit)) return 0;
  return token_end;
}

// Adds the common counters at the stretch's marks from the position on to
// `sum`. False when it stopped in front of a mark that starts anything else;
// true when the stretch is used up.
bool SumAtMarks(ScanFile& file, uint64_t& sum) {
  CounterMarks& marks = file.marks;
  const uint32_t* next = marks.offsets + marks.next;
  const uint32_t* const marks_end = marks.offsets + marks.count;
  const char* const buffer = file.buffer;
  size_t position = file.position;
  // Marks that the general readers consumed since the last call.
  while (next < marks_end && *next < position) ++next;
  bool used_up = true;
  uint64_t total = sum;
  for (; next < marks_end; ++next) {
    PlainCounter counter = ReadPlainCounter(buffer + *next);
    if (!counter.found) [[unlikely]] {
      size_t passed = PassedWithoutEffect(file, *next);
      if (passed == 0) {
        position = *next;
        used_up = false;
        break;
      }
      // The bytes passed may hold marks of their own.
      position = passed;
      while (next + 1 < marks_end && next[1] < position) ++next;
      continue;
    }
    total += counter.value;
    position = *next + counter.length;
  }
  // Nothing in the rest of the stretch can start a counter; a counter that
  // began in it may have ended behind it.
  if (used_up && position < marks.searched_end) position = marks.searched_end;
  marks.next = static_cast<size_t>(next - marks.offsets);
  file.position = position;
  sum = total;
  return used_up;
}

}  // namespace

void ResetScanFile(ScanFile& file) {
  ResetFile(file);
  ForgetMarks(file.marks);
}

uint64_t SumPlainCounters(ScanFile& file) {
  uint64_t sum = 0;
  // AtEnd refills the buffer when it is used up, and stops at a Ctrl-Z.
  while (!AtEnd(file)) {
    bool marks_current = file.marks.fill == file.fills && file.position < file.marks.searched_end;
    if (!marks_current) SearchStretch(file);
    if (!SumAtMarks(file, sum)) break;
  }
  return sum;
}
