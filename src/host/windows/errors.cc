// SPDX-License-Identifier: MIT
// The error table of the Windows host: the system's codes for a missing
// file or path, too many open files and denied access are the program's own;
// a full disk, a broken pipe and the device faults become their DOS numbers.
#include "host/windows/windows_host.h"

uint16_t FailureFromWindowsError(DWORD error, Transfer direction) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
      return kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
      return kAccessDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return kDiskFull;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      return direction == Transfer::kWrite ? kWriteFault : kGeneralFailure;
    case ERROR_WRITE_FAULT:
      return kWriteFault;
    case ERROR_READ_FAULT:
      return kReadFault;
    default:
      return kGeneralFailure;
  }
}

NameFailure NameFailureFromWindowsError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return NameFailure::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return NameFailure::kPathNotFound;
    case ERROR_ACCESS_DENIED:
      return NameFailure::kNoAccess;
    case ERROR_CANT_RESOLVE_FILENAME:
      return NameFailure::kLinkLoop;
    case ERROR_DIRECTORY:
      return NameFailure::kNotADirectory;
    case ERROR_FILENAME_EXCED_RANGE:
      return NameFailure::kTooLong;
    case ERROR_TOO_MANY_OPEN_FILES:
      return NameFailure::kTooManyOpen;
    default:
      return NameFailure::kOther;
  }
}
