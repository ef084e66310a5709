// SPDX-License-Identifier: MIT
// The program's version and credit, shown by the banner and the report's title.
#ifndef KORVENAL_CONSOLE_VERSION_H_
#define KORVENAL_CONSOLE_VERSION_H_

#include <string_view>

inline constexpr std::string_view kVersionText = "1.0";
inline constexpr std::string_view kCreditText = " - the busiest download directories";

#endif  // KORVENAL_CONSOLE_VERSION_H_
