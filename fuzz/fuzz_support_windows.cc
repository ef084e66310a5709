// SPDX-License-Identifier: MIT
// The fuzz targets' support on Windows, where their committed inputs replay
// under Wine: the same contract as fuzz_support.cc, on the C++ library's
// files and the process's handle count.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "fuzz_support.h"

namespace {

std::string scratch_directory;

void RemoveScratchDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(std::filesystem::temp_directory_path(ignored), ignored);
  std::filesystem::remove_all(scratch_directory, ignored);
}

[[noreturn]] void FailHost(const char* what, const std::string& path) {
  std::fprintf(stderr, "fuzz support: %s %s failed\n", what, path.c_str());
  std::abort();
}

}  // namespace

// No file system here is known to be in memory.
bool IsInMemory(const std::string&) { return false; }

std::string ScratchBase() {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) FailHost("temp_directory_path", "");
  return base.string();
}

void FailProperty(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "property failed: %s (%s:%d)\n", condition, file, line);
  std::abort();
}

void EnterScratchDirectory() {
  if (!scratch_directory.empty()) return;
  const std::string base = ScratchBase() + "\\korvenal-fuzz-" + std::to_string(GetCurrentProcessId());
  for (int attempt = 0;; ++attempt) {
    std::string candidate = base + "-" + std::to_string(attempt);
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) {
      scratch_directory = candidate;
      break;
    }
    if (error || attempt == 1000) FailHost("create_directory", candidate);
  }
  std::error_code error;
  std::filesystem::current_path(scratch_directory, error);
  if (error) FailHost("current_path", scratch_directory);
  std::atexit(RemoveScratchDirectory);
}

const std::string& ScratchDirectory() { return scratch_directory; }

void WriteWholeFile(const std::string& path, std::string_view bytes) {
  RemoveFileIfPresent(path);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) FailHost("fopen", path);
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) FailHost("write", path);
}

bool ReadRegularFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

void MakeDirectory(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directory(path, error);
  if (error) FailHost("create_directory", path);
}

void RemoveFileIfPresent(const std::string& path) {
  std::error_code error;
  std::filesystem::remove(path, error);
  if (error) FailHost("remove", path);
}

// The program's files are handles of the system, not descriptors of the C
// library: a leaked one shows in the process's count of handles.
int LowestFreeDescriptor() {
  DWORD handles = 0;
  if (!GetProcessHandleCount(GetCurrentProcess(), &handles)) FailHost("GetProcessHandleCount", "");
  return static_cast<int>(handles);
}
