// SPDX-License-Identifier: MIT
// What the fuzz targets share: the check that turns a broken property into a
// finding, and, for the targets that run on this host's own files rather
// than on the memory store, a private scratch directory with whole-file
// helpers, so that every input runs against real files without touching
// anything else.
#ifndef KORVENAL_FUZZ_FUZZ_SUPPORT_H_
#define KORVENAL_FUZZ_FUZZ_SUPPORT_H_

#include <string>
#include <string_view>

// A property that does not hold is reported with its text and position and
// ends the process with abort(), which libFuzzer records as a crash.
#define FUZZ_CHECK(condition)                                       \
  do {                                                              \
    if (!(condition)) FailProperty(#condition, __FILE__, __LINE__); \
  } while (false)

[[noreturn]] void FailProperty(const char* condition, const char* file, int line);

// Makes a fresh directory under ScratchBase() and makes it the current
// directory; it is removed with its contents when the process exits normally.
// Calls after the first change nothing.
void EnterScratchDirectory();

// The directory the scratch directory is made in: $TMPDIR when that is on a
// RAM-backed file system (tmpfs, ramfs), else /dev/shm when that is, else
// $TMPDIR or /tmp wherever they are (always so off Linux).
std::string ScratchBase();

// True when `directory` is on a RAM-backed file system and may be written.
bool IsInMemory(const std::string& directory);

// Absolute path of the scratch directory.
const std::string& ScratchDirectory();

// Replaces the whole file at `path` with `bytes`; aborts when it cannot.
void WriteWholeFile(const std::string& path, std::string_view bytes);

// The whole content of the regular file at `path`; false when it cannot be
// opened, is not a regular file or fails to read.
bool ReadRegularFile(const std::string& path, std::string& bytes);

void MakeDirectory(const std::string& path);
void RemoveFileIfPresent(const std::string& path);

// The descriptor the next open would get (on Windows, the count of the
// process's handles): unchanged across an input unless the code under test
// leaked one.
int LowestFreeDescriptor();

#endif  // KORVENAL_FUZZ_FUZZ_SUPPORT_H_
