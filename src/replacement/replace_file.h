// SPDX-License-Identifier: MIT
// The report's replacement as the file layer calls it: the one flow
// (replace_flow.h) over the host the program is built for.
#ifndef KORVENAL_REPLACEMENT_REPLACE_FILE_H_
#define KORVENAL_REPLACEMENT_REPLACE_FILE_H_

#include <cstddef>
#include <cstdint>

#include "host/host.h"
#include "replacement/replace_flow.h"
#include "replacement/replacement.h"

// Opens `name`, a DOS name already looked up to write (ResolveHostName with
// NameUse::kWrite), to write. A character device, or a FIFO that has a
// reader, is written in place (kDevice); a FIFO without a reader, a
// directory, a socket or a disk is refused as access denied, at once. Links
// are followed to their file, except that in a directory that others may
// write to and that has the sticky bit, a link or an existing file that
// belongs neither to this user nor to the directory's owner is refused. So
// is a regular file whose identity is one of the `keep_count` in `keep`.
// `way` is the way wanted, and afterwards the way used: kWhole only for one
// replacement at a time.
uint16_t OpenFileToWrite(const HostName& name, const HostFileIdentity* keep, size_t keep_count,
                         WriteWay& way, HostHandle& handle, HandleKind& kind);

// For a handle opened kWhole: flushes it to the disk, closes it and puts the
// new file in the old one's place. On any failure the new file is removed and
// the old one stays as it was; returns that failure.
uint16_t CommitReplacement(HostHandle handle);

// Removes the new file of a replacement that will not be committed, if one is
// under way, without closing anything. A stop of the run has EndRun do it.
void AbandonReplacement();

// What OpenFileToWrite of `name` (looked up to write) with kWhole and the
// same kept identities would return, found by the same steps on the same
// objects in the same order, but without creating, emptying, writing or
// naming anything: the new file it would create is created unnamed and
// closed at once, a file it would write in place is opened as the run would
// open it and closed (not a device or a FIFO, whose open or close acts). 0
// when the file could be created or replaced, with `reason` saying how it
// would be written.
uint16_t ProbeFileToWrite(const HostName& name, const HostFileIdentity* keep, size_t keep_count,
                          InPlaceReason& reason);

// Forgets a replacement under way, without touching any file, as at the
// start of a run.
void ResetReplacement();

#endif  // KORVENAL_REPLACEMENT_REPLACE_FILE_H_
