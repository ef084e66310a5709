// SPDX-License-Identifier: MIT
// Where a view's bytes go: counted, to know the length of the view before
// its file is touched, or written to its file, each piece a strict write
// statement. A view is rendered twice, once each way, by the same code.
#ifndef KORVENAL_REPORT_VIEW_OUTPUT_H_
#define KORVENAL_REPORT_VIEW_OUTPUT_H_

#include <cstdint>
#include <string_view>

#include "files/text_file.h"

class ViewOutput {
 public:
  // Counts the bytes, writes nothing.
  ViewOutput() = default;
  // Writes to `file`, open for writing; a failed write is the failure stop
  // at `location`.
  ViewOutput(TextFile& file, std::string_view location) : file_(&file), location_(location) {}

  void Put(std::string_view bytes);
  // CR LF, as every line the program writes ends.
  void PutLineEnd();
  // The UTF-8 form of `code`, below 0x10000.
  void PutUnicode(uint16_t code);
  // `value` in decimal.
  void PutNumber(uint32_t value);

  uint64_t length() const { return length_; }

 private:
  TextFile* file_ = nullptr;
  std::string_view location_;
  uint64_t length_ = 0;
};

#endif  // KORVENAL_REPORT_VIEW_OUTPUT_H_
