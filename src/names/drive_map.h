// SPDX-License-Identifier: MIT
// Host directories that stand in for DOS drive letters, so that a tree moved
// from a DOS machine keeps the names its list and configuration use: with C
// mapped to /srv/bbs, "C:\FILES\DOCS" and "C:FILES\DOCS" both name
// /srv/bbs/FILES/DOCS. Letters without a directory keep the host's own rule.
#ifndef KORVENAL_NAMES_DRIVE_MAP_H_
#define KORVENAL_NAMES_DRIVE_MAP_H_

#include <cstddef>
#include <string_view>

inline constexpr size_t kMaxDriveDirectory = 1023;

enum class DriveMapping { kMapped, kNotADirectory, kTooLong, kAlreadyMapped };

// Maps `letter` (either case) to `host_directory`, which must be an existing
// directory; it is kept as given, relative or absolute, and a name below it
// is looked up component by component as any other name. Maps nothing when
// the letter has a directory already, `host_directory` is not one, or it
// is longer than kMaxDriveDirectory bytes.
DriveMapping MapDrive(char letter, std::string_view host_directory);

// The directory mapped to `letter` as given, less the host's separators at
// its end ("" for the root), or nullptr when the letter is not mapped.
const char* MappedDriveDirectory(char letter);

// Forgets every mapping.
void ResetDriveMap();

#endif  // KORVENAL_NAMES_DRIVE_MAP_H_
