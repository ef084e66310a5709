// SPDX-License-Identifier: MIT
// The steps of translating a DOS name into a host path with "/" between its
// components that ask the system nothing (the rules are names.h's); the walk
// that finds the entries on the way is slash_lookup.h's.
#ifndef KORVENAL_NAMES_SLASH_NAMES_H_
#define KORVENAL_NAMES_SLASH_NAMES_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/host_names.h"
#include "host/path_builder.h"
#include "text/short_text.h"

// Copies the entry name `name` (shorter than 256 bytes) into `found`,
// NUL-terminated.
void TakeEntryName(std::string_view name, char (&found)[256]);

// Fails the lookup into `out` with `code`, for `why`.
uint16_t FailLookup(HostName& out, uint16_t code, NameFailure why);

// How a name's translation begins, before its components.
enum class NameStart : uint8_t { kComponents, kDevice, kTooLong };

// Clears `path.name`, puts in front what comes before the components of
// `name` (a mapped drive's directory, the root) and leaves the components in
// `rest`; a device name gives its host path whole.
NameStart StartHostName(const ShortText<>& name, PathBuilder& path, std::string_view& rest);

// Takes the next non-empty component off `rest` ("" when none is left) and
// says whether it is the last.
std::string_view NextDosComponent(std::string_view& rest, bool& is_last);

// `component` in UTF-8, as the host spells it; its length.
size_t SpellComponent(std::string_view component, char (&utf8)[kMaxTextLength * 3]);

// The key of a host entry name into `key` (room for kMaxTextLength bytes):
// its code page 437 bytes, folded as FoldDosName folds them. Returns its length,
// or -1 for a name that is not code page 437 text, which has no key and
// matches only when spelled exactly.
int FoldName(std::string_view utf8, char* key);

#endif  // KORVENAL_NAMES_SLASH_NAMES_H_
