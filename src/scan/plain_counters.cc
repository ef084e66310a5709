#include "scan/plain_counters.h"

#include "scan/counter_parse.h"
#include "scan/counter_search.h"

namespace {

static_assert(kScanSlack >= 1 + kPlainCounterReach, "the stop byte and the parse's reach");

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
      position = *next;
      used_up = false;
      break;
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
