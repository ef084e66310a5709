// SPDX-License-Identifier: MIT
// SplitDirLine over any line of up to 255 bytes: the name and the path are
// those that the independent model takes from the same line, and the path
// holds no blank and no "/".
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "collect/read_dir_list.h"
#include "fuzz_support.h"
#include "reference.h"
#include "text/short_text.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A list line is read with a capacity of 255; longer inputs are that cut.
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ShortText<> line(bytes);
  std::string_view stored = bytes.substr(0, kMaxTextLength);
  FUZZ_CHECK(line.view() == stored);

  DirLine parts = SplitDirLine(line);

  reference::DirLineParts expected = reference::SplitLine(stored);
  FUZZ_CHECK(parts.name.view() == expected.name);
  FUZZ_CHECK(parts.path.view() == expected.path);
  FUZZ_CHECK(parts.path.view().find_first_of(" /") == std::string_view::npos);
  FUZZ_CHECK(stored.substr(0, parts.name.length()) == parts.name.view());
  return 0;
}
