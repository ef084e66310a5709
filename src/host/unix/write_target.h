// SPDX-License-Identifier: MIT
// What the POSIX files that write the report share: the old file's
// attributes carried over, and the file written in place over its old bytes.
// Nothing outside src/host/ includes this.
#ifndef KORVENAL_HOST_UNIX_WRITE_TARGET_H_
#define KORVENAL_HOST_UNIX_WRITE_TARGET_H_

#include "host/host.h"

// Gives the new file `handle` what the old one of `target` has: owner and
// group, permission bits, the ACL and every extended attribute this user can
// read. Returns 0 or the errno of the first that could not be carried.
int CarryAttributesOver(int handle, const HostWriteTarget& target);

// The regular file that a replacement writes in place over its old bytes:
// `handle` is cut where the new bytes end (its offset) when it is closed and
// at every end of the run, as a truncating open would have left it.
void NoteOverwritten(int handle);
// Cuts the file noted, if it is `handle`, and forgets it; returns 0 or the
// errno of the cut. With -1, at the end of a run: whichever it is, once a
// byte of it has been written. Safe in a signal handler.
int CutOverwritten(int handle);
// Forgets the file noted, without cutting it.
void ResetWrittenInPlace();

#endif  // KORVENAL_HOST_UNIX_WRITE_TARGET_H_
