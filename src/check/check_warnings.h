// SPDX-License-Identifier: MIT
// The warnings of a check: mistakes a sysop makes in the files that the
// program reads without complaint, gathered line by line and shown once
// each, with the lines they concern.
#ifndef KORVENAL_CHECK_CHECK_WARNINGS_H_
#define KORVENAL_CHECK_CHECK_WARNINGS_H_

#include <cstdint>
#include <string_view>

enum class CheckWarning : uint8_t {
  kConfigLineFeeds,
  kConfigTab,
  kConfigByteOrderMark,
  kConfigNoKey,
  kConfigNearDirFile,
  kConfigNearAnsiFile,
  kConfigSameFile,
  kListLineFeeds,
  kListTab,
  kListByteOrderMark,
  kNoDriveColon,
  kNameCut,
  kCounterNameTooLong,
  kDownloadsWrapped,
  kDirectoryNotFound,
  kCounterFileNotFound,
  kSameDirectory,  // the last
};

// Notes that `kind` concerns line `line`; for kSameDirectory, `earlier` is
// the line that named the directory first, for kConfigSameFile the line
// whose file a view's line names too.
void NoteWarning(CheckWarning kind, uint32_t line, uint32_t earlier = 0);

// The number of warnings noted so far, each kind counted once.
int WarningCount();

// The file a warning is about.
enum class WarnedFile : uint8_t { kConfig, kList };

// Shows every warning noted about `about`, in the order of their first
// lines (of the kinds above in their order, where two begin on one line),
// naming the file `file` (UTF-8, as found on this host; empty for the
// standard input). Nothing when there is none.
void ShowWarnings(WarnedFile about, std::string_view file);

void ResetCheckWarnings();

#endif  // KORVENAL_CHECK_CHECK_WARNINGS_H_
