// SPDX-License-Identifier: MIT
// The host error table: errno values as the program's failure codes.
#include <cerrno>
#include <cstdlib>

#include "host/host.h"
#include "host/unix/unix_host.h"

// Maps errno values through two independent switches, one to a numeric failure code and one to the
// reason a name failed. A caller that needs both passes the same errno to each, as
// HostListDirectory does.
uint16_t FailureFromPosixError(int error, Transfer direction) {
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EIO:
      // Only EIO depends on the direction of the transfer.
      return direction == Transfer::kRead ? kReadFault : kWriteFault;
    case EPIPE:
      return kWriteFault;
    default:
      return kGeneralFailure;
  }
}

NameFailure NameFailureFromPosixError(int error) {
  switch (error) {
    case ENOENT:
      return NameFailure::kFileNotFound;
    // Kept apart from ENAMETOOLONG and ELOOP, which share kPathNotFound with it as failure codes.
    case ENOTDIR:
      return NameFailure::kNotADirectory;
    case ENAMETOOLONG:
      return NameFailure::kTooLong;
    case ELOOP:
      return NameFailure::kLinkLoop;
    case EACCES:
    case EPERM:
      return NameFailure::kNoAccess;
    case EMFILE:
    case ENFILE:
      return NameFailure::kTooManyOpen;
    case EISDIR:
      return NameFailure::kNotAFile;
    default:
      // EROFS ends here, though its failure code is kAccessDenied.
      return NameFailure::kOther;
  }
}
