// SPDX-License-Identifier: MIT
// A directory's entries as Linux reads them: records in bulk into the
// caller's buffer, so that a listing takes no stream from the heap.
#include <dirent.h>

#include <cerrno>

#include "host/unix/unix_host.h"

int VisitDirectoryEntries(int directory, char* buffer, size_t size,
                          bool (*visit)(const char* name, void* context), void* context,
                          bool (*retry)(int error)) {
  for (;;) {
    ssize_t got = getdents64(directory, buffer, size);
    if (got == 0) return 0;
    if (got < 0) {
      if (retry != nullptr && retry(errno)) continue;
      return errno;
    }
    for (ssize_t at = 0; at < got;) {
      const auto* record = reinterpret_cast<const dirent64*>(buffer + at);
      at += record->d_reclen;
      if (!visit(record->d_name, context)) return kVisitStopped;
    }
  }
}
