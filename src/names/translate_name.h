// SPDX-License-Identifier: MIT
// A DOS name for a system that finds DOS names itself (Windows): drive
// letters, both separators, case-insensitive lookup and the device names
// need no mapping there. The name's code page 437 bytes become UTF-8, each
// separator is written as the system's own "\", a run of separators is cut
// to one, so that it never turns into a network or device path, and a drive
// mapped with --drive puts its directory in front.
#ifndef KORVENAL_NAMES_TRANSLATE_NAME_H_
#define KORVENAL_NAMES_TRANSLATE_NAME_H_

#include <cstdint>

#include "host/host_names.h"
#include "text/short_text.h"

// `name` (not empty) as the system is handed it, in `out`. The system guards
// its own shared directories too: a name to write is translated alike.
// Returns 0, or kPathNotFound when it would not fit (the reason kTooLong);
// the system's own failures come when the name is used.
uint16_t TranslateDosName(const ShortText<>& name, HostName& out);

#endif  // KORVENAL_NAMES_TRANSLATE_NAME_H_
