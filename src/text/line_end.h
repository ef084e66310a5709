// SPDX-License-Identifier: MIT
// Whether a write statement ends its line: the console's and the report's
// statements both end in a line end or run on.
#ifndef KORVENAL_TEXT_LINE_END_H_
#define KORVENAL_TEXT_LINE_END_H_

enum class LineEnd : bool { kNo, kYes };

#endif  // KORVENAL_TEXT_LINE_END_H_
