// SPDX-License-Identifier: MIT
// The names: how a DOS-style name from the configuration or the directory
// list finds its file, the same rules for every host, written once above it.
// The floor holds the rules of a DOS name (dos_names.h), the drive letters
// mapped to host directories (drive_map.h), and the lookup: where the host
// finds DOS names itself (kHostFindsDosNames, Windows), a name is only
// translated and handed over; elsewhere it is looked up component by
// component (slash_lookup.h), with the host answering about each directory
// on the way (host.h) and the listings read of them kept for the run
// (dir_listings.h). The floor calls the host and nothing above it; it
// includes no system header and tests no system.
// What it made of the last name opened to read is kept for a check.
#ifndef KORVENAL_NAMES_NAMES_H_
#define KORVENAL_NAMES_NAMES_H_

#include <cstdint>

#include "host/host.h"
#include "host/host_names.h"
#include "text/short_text.h"

// A name is looked up to read an existing file or to write one, which may
// create it.
enum class NameUse : uint8_t { kRead, kWrite };

// Translates a non-empty DOS name into a host path. Where the host finds DOS
// names itself (Windows), the code page 437 bytes become UTF-8, each run of
// separators one "\" (so that it never turns into a network or device
// path), and a mapped drive's directory (drive_map.h) stands in front; the
// system does the rest when the name is used. Elsewhere (a POSIX host, the
// memory store):
// - a leading drive letter with its colon is dropped ("C:\X" is "/X", "C:X"
//   is "X" in the current directory), unless the letter is mapped to a host
//   directory (drive_map.h): then both are "X" below that directory;
// - "\" and "/" both separate components, and empty components vanish;
// - bytes from 0x80 up are code page 437 and become UTF-8;
// - each component names the entry of exactly that spelling if there is one,
//   else the first entry (in byte order) that equals it when both are
//   folded as FoldDosName folds them (dos_names.h: the letters with
//   both cases in code page 437); a last component that matches nothing
//   stays as spelled, so a created file gets the name as written;
// - a last component NUL or CON (any case) names /dev/null or /dev/tty.
// - looked up to write, in a directory that others may write to and that has
//   the sticky bit, a last component never turns into an entry of another
//   spelling that belongs to someone else: such entries are no candidates,
//   and the name is created as written.
// Returns 0; kPathNotFound when a directory on the way does not exist or the
// result would not fit; or the host's failure when a directory that has to be
// searched cannot be read, since the name cannot be told then. A failure
// leaves its reason in `out.failure`.
uint16_t ResolveHostName(const ShortText<>& name, HostName& out, NameUse use = NameUse::kRead);

// Opens the file that the DOS name `name` (not empty) designates to read, as
// HostOpen opens it, and keeps in LastReadOpen what it made of the name.
// Where names are looked up component by component, a name is tried as
// spelled first, as long as the tree has shown that it spells names as the
// list does: every component as spelled is the lookup's answer wherever it
// exists so, and the open's own look finds it. Returns 0 with `handle` and
// `kind` set, or the failure of the lookup or the open.
uint16_t OpenByName(const ShortText<>& name, HostHandle& handle, HandleKind& kind,
                    uint64_t* size = nullptr);

// What the last OpenByName made of its name: the host path it resolved (as
// far as the lookup got, when a directory on the way failed) and why the
// open failed. A check shows this, the run's own answer, instead of looking
// the name up again.
extern HostName LastReadOpen;

// Forgets what the lookup learnt of the tree, every listing the host keeps
// and the last open, as at the start of a run.
void ResetNames();

#endif  // KORVENAL_NAMES_NAMES_H_
