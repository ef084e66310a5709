// SPDX-License-Identifier: MIT
#include "fuzz_support.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::string scratch_directory;

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return std::remove(path);
}

void RemoveScratchDirectory() {
  nftw(scratch_directory.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace

// A fuzz target writes its input to a file for every execution, up to a
// million times a minute: on a disk that dirties gigabytes and makes the
// disk, not the code, set the pace.
bool IsInMemory(const std::string& directory) {
#if defined(__linux__)
  struct statfs info;
  if (statfs(directory.c_str(), &info) != 0) return false;
  // The magic numbers are 32 bits wide; f_type is as wide as a long, signed,
  // and on a 32-bit system holds RAMFS_MAGIC as a negative number.
  auto type = static_cast<uint32_t>(info.f_type);
  bool ram_backed = type == TMPFS_MAGIC || type == RAMFS_MAGIC;
  return ram_backed && access(directory.c_str(), W_OK | X_OK) == 0;
#else
  (void)directory;
  return false;
#endif
}

std::string ScratchBase() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string fallback = tmpdir && *tmpdir ? tmpdir : "/tmp";
  if (IsInMemory(fallback)) return fallback;
  if (IsInMemory("/dev/shm")) return "/dev/shm";
  return fallback;
}

namespace {

[[noreturn]] void FailHost(const char* what, const std::string& path) {
  std::fprintf(stderr, "fuzz support: %s %s failed: %s\n", what, path.c_str(),
               std::strerror(errno));
  std::abort();
}

}  // namespace

void FailProperty(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "property failed: %s (%s:%d)\n", condition, file, line);
  std::abort();
}

void EnterScratchDirectory() {
  if (!scratch_directory.empty()) return;
  std::string pattern = ScratchBase() + "/korvenal-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) FailHost("mkdtemp", pattern);
  scratch_directory = pattern;
  if (chdir(scratch_directory.c_str()) != 0) FailHost("chdir", scratch_directory);
  std::atexit(RemoveScratchDirectory);
}

const std::string& ScratchDirectory() { return scratch_directory; }

void WriteWholeFile(const std::string& path, std::string_view bytes) {
  // A new file rather than a truncated one: ext4 writes a file that was
  // truncated and filled again back to disk at its close, and waiting for
  // that would make the disk, not the code, the speed of every input.
  RemoveFileIfPresent(path);
  int handle = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (handle < 0) FailHost("open", path);
  while (!bytes.empty()) {
    ssize_t put = write(handle, bytes.data(), bytes.size());
    if (put <= 0) FailHost("write", path);
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  if (close(handle) != 0) FailHost("close", path);
}

bool ReadRegularFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  int handle = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (handle < 0) return false;
  struct stat info;
  bool ok = fstat(handle, &info) == 0 && S_ISREG(info.st_mode);
  char chunk[16 * 1024];
  ssize_t got;
  while (ok && (got = read(handle, chunk, sizeof chunk)) != 0) {
    if (got < 0) {
      ok = false;
    } else {
      bytes.append(chunk, static_cast<size_t>(got));
    }
  }
  close(handle);
  return ok;
}

void MakeDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) FailHost("mkdir", path);
}

void RemoveFileIfPresent(const std::string& path) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) FailHost("unlink", path);
}

int LowestFreeDescriptor() {
  int probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (probe < 0) FailHost("open", "/dev/null");
  close(probe);
  return probe;
}
