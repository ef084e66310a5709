// SPDX-License-Identifier: MIT
#include "report/view_output.h"

#include "files/failure.h"
#include "text/cp437.h"

void ViewOutput::Put(std::string_view bytes) {
  // Counted before the file check, so a counting pass and a writing pass reach the same length.
  length_ += bytes.size();
  if (file_ == nullptr) return;
  // A text holds 255 characters: a longer piece goes in several statements.
  while (!bytes.empty()) {
    // 600 bytes go out as 255, 255 and 90.
    std::string_view piece = bytes.substr(0, kMaxTextLength);
    WriteText(*file_, ShortText<>(piece));
    StopOnFailure(location_);
    bytes.remove_prefix(piece.size());
  }
}

void ViewOutput::PutLineEnd() { Put("\r\n"); }

void ViewOutput::PutUnicode(uint16_t code) {
  // Three bytes hold any code below 0x10000.
  char utf8[3];
  Put(std::string_view(utf8, UnicodeToUtf8(code, utf8)));
}

void ViewOutput::PutNumber(uint32_t value) {
  char digits[10];
  int at = sizeof digits;
  // Filled from the end; 0 still gets its one digit, and 4294967295 takes all ten.
  do {
    digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  Put(std::string_view(digits + at, sizeof digits - at));
}
