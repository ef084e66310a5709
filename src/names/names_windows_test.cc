// SPDX-License-Identifier: MIT
// How DOS names are handed to a system that finds them itself (Windows): converted, with every
// run of separators cut to one backslash, behind a drive mapped with --drive.
#include <string>

#include "gtest/gtest.h"
#include "host/host_names.h"
#include "names/drive_map.h"
#include "names/names.h"
#include "support/temp_dir.h"

namespace {

TEST(WindowsNames, AreTheBytesInUtf8WithEverySeparatorRunCutToOneBackslash) {
  ResetDriveMap();
  const struct {
    const char* name;
    const char* host;
  } rows[] = {
      {"C:\\BBS\\TOP.ANS", "C:\\BBS\\TOP.ANS"},
      {"c:files/docs", "c:files\\docs"},
      {"C:\\\\FILES//DOCS\\/\\X", "C:\\FILES\\DOCS\\X"},
      {"/BBS/TOP.ANS", "\\BBS\\TOP.ANS"},              // the current drive's root, also under Wine
      {"\\\\SERVER\\SHARE\\X", "\\SERVER\\SHARE\\X"},  // never a network name
      {"\\\\?\\C:\\X", "\\?\\C:\\X"},                  // nor a raw path
      {"//./PIPE/X", "\\.\\PIPE\\X"},                  // nor a device path
      {"T\x8E \xB0.ANS ", "T\xC3\x84 \xE2\x96\x91.ANS "},
  };
  for (const auto& row : rows) {
    HostName host;
    ASSERT_EQ(ResolveHostName(ShortText<>(row.name), host), 0) << row.name;
    EXPECT_STREQ(host.path, row.host) << row.name;
  }
}

TEST(WindowsNames, DevicesAreTheDosNamesOnes) {
  ResetDriveMap();
  const struct {
    const char* name;
    bool device;
  } rows[] = {
      {"NUL", true}, {"C:NUL", true}, {"c:\\X\\con", true}, {"NUL.TXT", false}, {"\\NUL\\X", false},
  };
  for (const auto& row : rows) {
    HostName host;
    ASSERT_EQ(ResolveHostName(ShortText<>(row.name), host), 0) << row.name;
    EXPECT_EQ(host.device, row.device) << row.name;
  }
}

TEST(WindowsNames, MappedDriveStandsBeforeTheNameAsGiven) {
  ResetDriveMap();
  TempDir dir;
  // The directory as given, a network name included: only the DOS name's
  // separators are the program's.
  ASSERT_EQ(MapDrive('d', dir.path()), DriveMapping::kMapped);
  for (const char* name : {"D:FILES\\\\DOCS", "d:\\\\FILES\\DOCS"}) {
    HostName host;
    ASSERT_EQ(ResolveHostName(ShortText<>(name), host), 0) << name;
    EXPECT_EQ(std::string(host.path), dir.path() + "\\FILES\\DOCS") << name;
  }
  HostName host;
  ASSERT_EQ(ResolveHostName(ShortText<>("C:\\X"), host), 0);
  EXPECT_STREQ(host.path, "C:\\X");
  ResetDriveMap();
}

}  // namespace
