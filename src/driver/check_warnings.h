// The warnings of a check: mistakes a sysop makes in the files that the
// program reads without complaint, gathered line by line and shown once
// each, with the lines they concern.
#ifndef KORVENAL_DRIVER_CHECK_WARNINGS_H_
#define KORVENAL_DRIVER_CHECK_WARNINGS_H_

#include <cstdint>
#include <string_view>

enum class CheckWarning : uint8_t {
  kConfigLineFeeds,
  kConfigTab,
  kConfigByteOrderMark,
  kListLineFeeds,
  kListTab,
  kListByteOrderMark,
  kNoDriveColon,
  kNameCut,
  kCounterNameTooLong,
  kDownloadsWrapped,
  kSameDirectory,
};

// Notes that `kind` concerns line `line`; for kSameDirectory, `earlier` is
// the line that named the directory first.
void NoteWarning(CheckWarning kind, uint32_t line, uint32_t earlier = 0);

// The number of warnings noted so far, each kind counted once.
int WarningCount();

// The files the warnings name, as the user finds them on this host.
struct WarnedFiles {
  std::string_view config;  // UTF-8
  std::string_view list;    // UTF-8; empty for the standard input
};

// Shows every warning noted, in the order of the kinds above.
void ShowWarnings(const WarnedFiles& files);

void ResetCheckWarnings();

#endif  // KORVENAL_DRIVER_CHECK_WARNINGS_H_
