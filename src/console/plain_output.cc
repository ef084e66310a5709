// SPDX-License-Identifier: MIT
#include "console/plain_output.h"

#include <cstring>

#include "files/failure.h"
#include "files/text_file.h"
#include "host/host.h"
#include "text/cp437.h"

namespace {

constexpr size_t kLineSize = 8192;
char line[kLineSize];
size_t line_length = 0;
// The line is not folded at blanks before this length (a bound host path).
size_t fold_from = 0;

// What waits to be handed to the standard output.
char output_buffer[16 * 1024];
size_t output_length = 0;

constexpr std::string_view kDefaultStopLocation = "PlainOutput/write";
std::string_view stop_location = kDefaultStopLocation;

// The failure stop for text that did not arrive: a report on the standard
// output that could not be written ends a run this way, and text a person
// never saw must not be followed by a line that says all went well.
void StopForLostOutput(uint16_t failure) {
  output_length = 0;
  PendingFailure = failure;
  StopOnFailure(stop_location);
}

// As a report is handed over, its kind asked only for a short write.
void HandOver() {
  uint16_t failure = HandOverBytes(HostStandardOutput(), nullptr, output_buffer, output_length);
  output_length = 0;
  if (failure != 0) StopForLostOutput(failure);
}

void Put(const char* bytes, size_t size) {
  while (size > 0) {
    if (output_length == sizeof output_buffer) HandOver();
    size_t room = sizeof output_buffer - output_length;
    size_t taken = size < room ? size : room;
    std::memcpy(output_buffer + output_length, bytes, taken);
    output_length += taken;
    bytes += taken;
    size -= taken;
  }
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where the piece starting at `from`, in column `first_column`, ends: at the
// last blank that leaves it within 80 columns, at the first blank after them
// if there is none, or at the end.
size_t PieceEnd(size_t from, int first_column) {
  int column = first_column;
  size_t last_blank = 0;
  bool in_text = false;  // blanks that indent the piece are no place to fold
  for (size_t at = from; at < line_length; ++at) {
    if (IsContinuationByte(line[at])) continue;
    if (line[at] != ' ') in_text = true;
    if (line[at] == ' ' && in_text && at >= fold_from) {
      if (column <= kPlainColumns + 1) {
        last_blank = at;
      } else {
        return last_blank != 0 ? last_blank : at;
      }
    }
    ++column;
  }
  if (column <= kPlainColumns + 1) return line_length;
  return last_blank != 0 ? last_blank : line_length;
}

}  // namespace

void PlainAppend(std::string_view utf8) {
  size_t room = kLineSize - line_length;
  size_t taken = utf8.size() < room ? utf8.size() : room;
  std::memcpy(line + line_length, utf8.data(), taken);
  line_length += taken;
}

namespace {

// Control bytes would move the cursor or break the line on a terminal.
bool AppendedByName(unsigned char byte) {
  if (byte == '\t') {
    PlainAppend("<TAB>");
  } else if (byte == '\n') {
    PlainAppend("<LF>");
  } else if (byte == 0x1B) {
    PlainAppend("<ESC>");
  } else if (byte < 0x20 || byte == 0x7F) {
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    const char name[] = {'<', '0', 'x', kHexDigits[byte >> 4], kHexDigits[byte & 0xF], '>'};
    PlainAppend({name, sizeof name});
  } else {
    return false;
  }
  return true;
}

}  // namespace

void PlainAppendCp437(std::string_view cp437) {
  for (char c : cp437) {
    auto byte = static_cast<unsigned char>(c);
    if (AppendedByName(byte)) continue;
    char utf8[3];
    PlainAppend({utf8, Cp437ToUtf8(byte, utf8)});
  }
}

void PlainAppendHost(std::string_view utf8) {
  for (char c : utf8) {
    if (!AppendedByName(static_cast<unsigned char>(c))) PlainAppend({&c, 1});
  }
}

void PlainAppendBoundHost(std::string_view utf8) {
  PlainAppendHost(utf8);
  fold_from = line_length;
}

void PlainPadTo(int columns) {
  int used = 0;
  for (size_t at = 0; at < line_length; ++at) used += IsContinuationByte(line[at]) ? 0 : 1;
  for (; used < columns; ++used) PlainAppend(" ");
}

void PlainAppendNumber(uint64_t value, int columns) {
  char digits[20];
  int length = 0;
  do {
    digits[sizeof digits - 1 - length++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = length; i < columns; ++i) PlainAppend(" ");
  PlainAppend({digits + sizeof digits - length, static_cast<size_t>(length)});
}

void PlainEndLine(int indent) {
  size_t from = 0;
  int first_column = 1;
  for (;;) {
    size_t end = PieceEnd(from, first_column);
    Put(line + from, end - from);
    Put("\n", 1);
    if (end >= line_length) break;
    from = end + 1;  // the blank at the fold goes
    for (int i = 0; i < indent; ++i) Put(" ", 1);
    first_column = indent + 1;
  }
  line_length = 0;
  fold_from = 0;
}

void PlainFlush() { HandOver(); }

void SetPlainStopLocation(std::string_view location) { stop_location = location; }

void ResetPlainOutput() {
  std::memset(line, 0, sizeof line);
  line_length = 0;
  fold_from = 0;
  std::memset(output_buffer, 0, sizeof output_buffer);
  output_length = 0;
  stop_location = kDefaultStopLocation;
}
