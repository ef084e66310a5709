// SPDX-License-Identifier: MIT
// The translation of a DOS name for a system that finds DOS names itself, on
// every host: Windows runs it for every name, and the other builds hold it
// here to the same table.
#include "names/translate_name.h"

#include "gtest/gtest.h"
#include "host/host_names.h"
#include "names/drive_map.h"

namespace {

TEST(TranslateDosName, GivesUtf8WithEachSeparatorRunOneBackslashAndTellsTheDevices) {
  ResetDriveMap();
  const struct {
    const char* name;
    const char* host;
    bool device;
  } rows[] = {
      {"C:\\BBS\\TOP.ANS", "C:\\BBS\\TOP.ANS", false},
      {"c:files/docs", "c:files\\docs", false},
      {"C:\\\\FILES//DOCS\\/\\X", "C:\\FILES\\DOCS\\X", false},
      {"/BBS/TOP.ANS", "\\BBS\\TOP.ANS", false},
      {"\\\\SERVER\\SHARE\\X", "\\SERVER\\SHARE\\X", false},
      {"//./PIPE/X", "\\.\\PIPE\\X", false},
      {"T\x8E \xB0.ANS ", "T\xC3\x84 \xE2\x96\x91.ANS ", false},
      {"C:NUL", "C:NUL", true},
      {"c:\\X\\con", "c:\\X\\con", true},
      {"NUL.TXT", "NUL.TXT", false},
      {"\\NUL\\X", "\\NUL\\X", false},
  };
  for (const auto& row : rows) {
    HostName host;
    host.failure = NameFailure::kOther;
    ASSERT_EQ(TranslateDosName(ShortText<>(row.name), host), 0) << row.name;
    EXPECT_STREQ(host.path, row.host) << row.name;
    EXPECT_EQ(host.device, row.device) << row.name;
    EXPECT_TRUE(host.resolved) << row.name;
    EXPECT_EQ(host.failure, NameFailure::kNone) << row.name;
  }
}

// A mapped drive's directory stands in front as given, whatever separators
// follow the drive; a letter not mapped stays the system's.
TEST(TranslateDosName, PutsAMappedDrivesDirectoryInFront) {
  ResetDriveMap();
  ASSERT_EQ(MapDrive('d', "."), DriveMapping::kMapped);
  for (const char* name : {"D:FILES\\\\DOCS", "d:\\\\FILES\\DOCS", "D:/FILES/DOCS"}) {
    HostName host;
    ASSERT_EQ(TranslateDosName(ShortText<>(name), host), 0) << name;
    EXPECT_STREQ(host.path, ".\\FILES\\DOCS") << name;
  }
  HostName host;
  ASSERT_EQ(TranslateDosName(ShortText<>("C:\\X"), host), 0);
  EXPECT_STREQ(host.path, "C:\\X");
  ResetDriveMap();
}

}  // namespace
