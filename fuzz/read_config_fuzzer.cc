// SPDX-License-Identifier: MIT
// ReadConfig over any KORVENAL.CFG: the names it leaves are those that the
// independent model finds in the same bytes, within their capacity, and the
// phase leaves no failure pending and no file open. The file is in the
// memory store's tree.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/read_config.h"
#include "files/failure.h"
#include "fuzz_support.h"
#include "reference.h"
#include "support/memory_store.h"
#include "support/program_state.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MemoryStore& host = InstalledMemoryStore();
  FUZZ_CHECK(host.MakeDirectory("/bbs") && host.ChangeDirectory("/bbs"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryStore& host = InstalledMemoryStore();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(host.WriteFile("KORVENAL.CFG", bytes));

  ResetProgramState();
  ReadConfig();

  reference::ConfigValues expected = reference::Config(bytes);
  FUZZ_CHECK(DirFile.length() <= kNameCapacity && AnsiFile.length() <= kNameCapacity);
  FUZZ_CHECK(DirFile.view() == expected.dir_file);
  FUZZ_CHECK(AnsiFile.view() == expected.ansi_file);
  FUZZ_CHECK(PendingFailure == 0);
  FUZZ_CHECK(ConfigFile.mode == FileMode::kClosed);
  FUZZ_CHECK(host.open_handles() == 0);
  return 0;
}
