// SPDX-License-Identifier: MIT
// Runs a fuzz target over the files named on the command line (directories
// are read file by file, in name order), without libFuzzer: so the seed and
// regression inputs replay as an ordinary test in every build.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::string> InputFiles(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return {};
  if (!S_ISDIR(info.st_mode)) return {path};
  std::vector<std::string> files;
  if (DIR* directory = opendir(path.c_str())) {
    while (const dirent* entry = readdir(directory)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") files.push_back(path + "/" + name);
    }
    closedir(directory);
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  // Everything is read before the target may change the current directory.
  std::vector<std::pair<std::string, std::string>> inputs;
  for (int i = 1; i < argc; ++i) {
    std::vector<std::string> files = InputFiles(argv[i]);
    if (files.empty()) {
      std::fprintf(stderr, "no input at %s\n", argv[i]);
      return 2;
    }
    for (const std::string& file : files) {
      std::string bytes;
      FUZZ_CHECK(ReadRegularFile(file, bytes));
      inputs.emplace_back(file, bytes);
    }
  }
  LLVMFuzzerInitialize(&argc, &argv);
  for (const auto& [file, bytes] : inputs) {
    std::fprintf(stderr, "replaying %s\n", file.c_str());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  std::printf("%zu inputs replayed\n", inputs.size());
  return inputs.empty() ? 2 : 0;
}
