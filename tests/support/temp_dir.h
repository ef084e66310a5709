// SPDX-License-Identifier: MIT
// A per-test temporary directory, removed with everything in it at the end.
#ifndef KORVENAL_TESTS_SUPPORT_TEMP_DIR_H_
#define KORVENAL_TESTS_SUPPORT_TEMP_DIR_H_

#include <string>
#include <string_view>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The absolute path of `relative` inside the directory.
  std::string At(std::string_view relative) const;
  // Writes `bytes` to `relative`, creating the directories on the way.
  std::string Write(std::string_view relative, std::string_view bytes) const;
  std::string MakeDir(std::string_view relative) const;

 private:
  std::string path_;
};

// The whole content of a file, or "<missing>" when it cannot be read.
std::string ReadWholeFile(const std::string& path);
bool FileExists(const std::string& path);

// Every entry below `directory`, one a line in name order, with its type,
// modification time and, for a file, its content: two listings are equal
// only when nothing was created, removed or written.
std::string TreeListing(const std::string& directory);

// `path`, an absolute path of the host these tests run on, as a DOS name
// that the configuration or a list could give: with "C:" in front on POSIX
// hosts, whose names have no drive, and as it is on Windows, where it begins
// with its drive already.
std::string DosName(const std::string& path);

// Runs the enclosing scope in `directory`, as the program runs in its current
// directory, and goes back afterwards.
class ScopedWorkingDirectory {
 public:
  explicit ScopedWorkingDirectory(const std::string& directory);
  ~ScopedWorkingDirectory();

 private:
  std::string previous_;
};

#endif  // KORVENAL_TESTS_SUPPORT_TEMP_DIR_H_
