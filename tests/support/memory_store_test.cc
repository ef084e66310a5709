// SPDX-License-Identifier: MIT
// The memory store's own streams and console, as the fuzz targets and the
// unit tests meet them. How it answers host.h's calls beside the POSIX host
// is memory_store_conformance_test.cc's; the names looked up and the report
// written over both, src/names/memory_host_against_posix_test.cc's and
// src/files/replacement_memory_against_posix_test.cc's.
#include "support/memory_store.h"

#include <cstring>
#include <string>

#include "gtest/gtest.h"
#include "host/host.h"
#include "host/host_names.h"

namespace {

// What the memory store does where the POSIX host has a terminal and streams.
TEST(MemoryStore, CapturesTheConsoleAndTheStandardStreams) {
  MemoryStore memory;
  memory.set_standard_input("in");
  memory.ShowOnConsole("\x8E!", 12, LineEnd::kYes);
  memory.ShowOnConsole("^C", 7, LineEnd::kNo);
  EXPECT_EQ(memory.console(), "\xC3\x84!\n^C");
  char bytes[8];
  size_t got = 0, put = 0;
  EXPECT_EQ(memory.Read(memory.StandardInput(), bytes, sizeof bytes, got), 0);
  EXPECT_EQ(std::string(bytes, got), "in");
  EXPECT_EQ(memory.Read(memory.StandardInput(), bytes, sizeof bytes, got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(memory.Write(memory.StandardOutput(), "out", 3, put), 0);
  EXPECT_EQ(memory.standard_output(), "out");
  // CON, as the lookup of names gives it.
  HostName console;
  std::strcpy(console.path, "/dev/tty");
  console.device = true;
  console.resolved = true;
  HostHandle handle;
  HandleKind kind;
  HostWriteTarget target;
  ASSERT_EQ(memory.LookAtWriteTarget(console, target), 0);
  EXPECT_EQ(target.kind, HostWriteTarget::Kind::kDevice);
  ASSERT_EQ(memory.OpenInPlace(target, InPlaceOpen::kOverwriting, handle, kind), 0);
  memory.LetGoOfWriteTarget(target);
  EXPECT_EQ(kind, HandleKind::kDevice);
  EXPECT_EQ(memory.Write(handle, "\x1b[2J", 4, put), 0);
  EXPECT_EQ(memory.console(), "\xC3\x84!\n^C\x1b[2J");
  EXPECT_FALSE(memory.TakeBreak());
  memory.PressBreak();
  EXPECT_TRUE(memory.TakeBreak());
  EXPECT_FALSE(memory.TakeBreak());
  // A wait ends for a break pressed before it; the end shows "^C" and
  // clears the break.
  EXPECT_FALSE(memory.WaitToRead(memory.StandardInput()));
  memory.PressBreak();
  EXPECT_TRUE(memory.WaitToRead(memory.StandardInput()));
  memory.PressBreak();
  memory.ShowBreakEnd();
  EXPECT_FALSE(memory.TakeBreak());
  EXPECT_EQ(memory.console(), "\xC3\x84!\n^C\x1b[2J^C\n");
}

}  // namespace
