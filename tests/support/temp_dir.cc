// SPDX-License-Identifier: MIT
#include "support/temp_dir.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "gtest/gtest.h"

namespace fs = std::filesystem;

namespace {

// The end-to-end runs against a Windows build keep their directories in its
// Wine prefix's drive C: (KORVENAL_TARGET, support/run_program.h). Else
// TMPDIR when it is set, else the host's own temporary directory; on Windows
// TMPDIR is the POSIX name that Wine passed on, and TEMP counts.
fs::path TemporaryBase() {
#ifndef _WIN32
  const char* target = std::getenv("KORVENAL_TARGET");
  // The 8 is the length of "windows:", so "windows:/build/win" gives
  // "/build/win/wine/prefix/drive_c/korvenal-tests".
  if (target != nullptr && std::strncmp(target, "windows:", 8) == 0) {
    return fs::path(target + 8) / "wine/prefix/drive_c/korvenal-tests";
  }
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  if (base != nullptr && *base != '\0') return base;
#endif
  std::error_code error;
  fs::path host = fs::temp_directory_path(error);
  return error ? fs::path("/tmp") : host;
}

void MakeParents(const std::string& path) {
  std::error_code error;
  fs::create_directories(fs::path(path).parent_path(), error);
}

}  // namespace

TempDir::TempDir() {
  fs::path base = TemporaryBase();
  std::error_code error;
  // An error here is not reported on the spot: without a base directory every attempt below fails,
  // and the failure after the loop tells of it.
  fs::create_directories(base, error);
  // A fresh name: create_directory says whether it made the directory itself.
  auto seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (uint64_t attempt = 0; attempt < 1000; ++attempt) {
    std::ostringstream name;
    // The remainder keeps the number within eight hex digits; each further attempt moves it on by
    // 7919.
    name << "korvenal-test-" << std::hex << (seed + attempt * 7919) % 0xFFFFFFFFull;
    fs::path candidate = base / name.str();
    // For a name that is already taken this returns false, so a directory of another process is
    // never adopted and the next name is tried.
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.generic_string();
      return;
    }
  }
  // path_ stays empty here, which tells the destructor that there is nothing to remove.
  ADD_FAILURE() << "cannot make a temporary directory in " << base;
}

TempDir::~TempDir() {
  std::error_code error;
  if (!path_.empty()) fs::remove_all(path_, error);
}

std::string TempDir::At(std::string_view relative) const {
  return path_ + "/" + std::string(relative);
}

std::string TempDir::Write(std::string_view relative, std::string_view bytes) const {
  std::string path = At(relative);
  MakeParents(path);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
  return path;
}

std::string TempDir::MakeDir(std::string_view relative) const {
  std::string path = At(relative);
  // The trailing slash makes parent_path() return the directory itself: for "/t/a/b/" it is
  // "/t/a/b", so b is created along with a.
  MakeParents(path + "/");
  return path;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream content;
  // An empty file yields an empty string, which keeps it distinct from "<missing>".
  content << in.rdbuf();
  return content.str();
}

bool FileExists(const std::string& path) {
  std::error_code error;
  // The link itself is examined, not its target, so a dangling symbolic link exists too.
  return fs::exists(fs::symlink_status(path, error));
}

std::string TreeListing(const std::string& directory) {
  std::set<std::string> lines;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(directory, error)) {
    fs::file_status status = entry.symlink_status(error);
    if (error) continue;
    std::string path = entry.path().string();
    // The path loses the leading `directory`, so "/t/x/a" under "/t/x" is listed as "/a". The mode
    // is printed in decimal: 0644 appears as 420.
    std::string line = path.substr(directory.size()) + " type " +
                       std::to_string(static_cast<int>(status.type())) + " mode " +
                       std::to_string(static_cast<int>(status.permissions()));
    // last_write_time follows links and would give the target's time, or fail on a dangling link.
    if (status.type() != fs::file_type::symlink) {
      line += " modified " +
              std::to_string(fs::last_write_time(entry.path(), error).time_since_epoch().count());
    }
    if (status.type() == fs::file_type::regular) line += " content " + ReadWholeFile(path);
    lines.insert(line);
  }
  std::string listing;
  // Directory iteration has no specified order; the set has sorted the lines, which makes two
  // listings comparable as strings.
  for (const std::string& line : lines) listing += line + "\n";
  return listing;
}

std::string DosName(const std::string& path) {
#ifdef _WIN32
  return path;
#else
  return "C:" + path;
#endif
}

ScopedWorkingDirectory::ScopedWorkingDirectory(const std::string& directory) {
  std::error_code error;
  // Taken before the change below, since the destructor returns to this path.
  previous_ = fs::current_path(error).string();
  fs::current_path(directory, error);
  if (error) ADD_FAILURE() << "cannot enter " << directory;
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
  std::error_code error;
  if (!previous_.empty()) fs::current_path(previous_, error);
  if (error) ADD_FAILURE() << "cannot go back";
}
