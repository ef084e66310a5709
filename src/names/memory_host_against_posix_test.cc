// SPDX-License-Identifier: MIT
// The memory store held against the POSIX host: the same small trees, in
// memory and in a temporary directory, give the same names and the same
// files to read, so that what a fuzz target finds on the memory store holds
// for the program. How the report is written on either is
// files/replacement_memory_against_posix_test.cc's.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "host/host.h"
#include "host/host_names.h"
#include "names/drive_map.h"
#include "names/names.h"
#include "support/memory_names.h"
#include "support/memory_store.h"
#include "support/program_state.h"
#include "support/temp_dir.h"

namespace {

// What one host made of a name: every answer as text, to be compared whole.
std::string Outcome(uint16_t code, const HostName& host) {
  return std::to_string(code) + " " + host.path + " device=" + std::to_string(host.device) +
         " resolved=" + std::to_string(host.resolved) +
         " why=" + std::to_string(static_cast<int>(host.failure));
}

class MemoryHostAgainstPosix : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    MakeTwinTrees(dir_, memory_);
  }
  void TearDown() override { ResetDriveMap(); }

  std::string PosixResolve(const std::string& name, NameUse use) {
    HostName host;
    uint16_t code = ResolveHostName(ShortText<>(name), host, use);
    return Outcome(code, host);
  }
  std::string MemoryResolve(const std::string& name, NameUse use) {
    HostName host;
    uint16_t code = ResolveOnMemory(memory_, ShortText<>(name), host, use);
    return Outcome(code, host);
  }

  // Opens `name` to read and reads it whole, on the POSIX host.
  std::string PosixRead(const std::string& name) {
    HostHandle handle;
    HandleKind kind;
    uint64_t size = 0;
    uint16_t code = OpenByName(ShortText<>(name), handle, kind, &size);
    std::string result = Outcome(code, LastReadOpen);
    if (code == 0) {
      result += " kind=" + std::to_string(static_cast<int>(kind)) +
                " size=" + std::to_string(size) + " [" +
                ReadAll(handle, [](HostHandle h, char* b, size_t s,
                                   size_t& g) { return HostRead(h, b, s, g); }) +
                "]";
      EXPECT_EQ(HostClose(handle, Transfer::kRead), 0);
    }
    return result;
  }
  std::string MemoryRead(const std::string& name) {
    HostHandle handle;
    HandleKind kind;
    HostName host;
    uint64_t size = 0;
    uint16_t code = ResolveOnMemory(memory_, ShortText<>(name), host, NameUse::kRead);
    if (code == 0) code = memory_.Open(host, handle, kind, &size);
    std::string result = Outcome(code, host);
    if (code == 0) {
      result += " kind=" + std::to_string(static_cast<int>(kind)) +
                " size=" + std::to_string(size) + " [" +
                ReadAll(handle, [this](HostHandle h, char* b, size_t s,
                                       size_t& g) { return memory_.Read(h, b, s, g); }) +
                "]";
      EXPECT_EQ(memory_.Close(handle, Transfer::kRead), 0);
    }
    return result;
  }

  template <typename Reader>
  static std::string ReadAll(HostHandle handle, Reader read) {
    std::string bytes;
    char chunk[3];  // short, so that reads go on where the last one ended
    for (size_t got = 1; got != 0;) {
      if (uint16_t code = read(handle, chunk, sizeof chunk, got))
        return "<" + std::to_string(code) + ">";
      bytes.append(chunk, got);
    }
    return bytes;
  }

  TempDir dir_;
  ScopedWorkingDirectory in_tree_{dir_.path()};
  MemoryStore memory_;
};

TEST_F(MemoryHostAgainstPosix, NamesResolveAlike) {
  for (const char* name : kDosNamesMet) {
    for (NameUse use : {NameUse::kRead, NameUse::kWrite}) {
      EXPECT_EQ(MemoryResolve(name, use), PosixResolve(name, use)) << name;
    }
  }
}

TEST_F(MemoryHostAgainstPosix, FilesOpenAndReadAlike) {
  for (const char* name : kDosNamesMet) {
    EXPECT_EQ(MemoryRead(name), PosixRead(name)) << name;
  }
  EXPECT_EQ(memory_.open_handles(), 0u);
}

}  // namespace
