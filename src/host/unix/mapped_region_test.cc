// SPDX-License-Identifier: MIT
#include "host/mapped_region.h"

#include <cstring>
#include <string>

#include "gtest/gtest.h"

namespace {

// What a region holds survives its growth, however far it moves.
TEST(MappedRegion, GrowsKeepingItsContents) {
  MappedRegion region;
  ASSERT_TRUE(GrowRegion(region, 100));
  ASSERT_GE(region.size, 100u);
  const std::string text = "what the region held first";
  std::memcpy(region.base, text.data(), text.size());
  for (size_t bytes : {size_t{1} << 16, size_t{1} << 20, size_t{40} << 20}) {
    ASSERT_TRUE(GrowRegion(region, bytes)) << bytes;
    EXPECT_GE(region.size, bytes);
    region.base[bytes - 1] = 'x';  // all of it is there to be written
    EXPECT_EQ(std::string(region.base, text.size()), text) << bytes;
  }
  size_t size = region.size;
  EXPECT_TRUE(GrowRegion(region, 10));  // already large enough: nothing changes
  EXPECT_EQ(region.size, size);
  ReleaseRegion(region);
  EXPECT_EQ(region.base, nullptr);
  EXPECT_EQ(region.size, 0u);
}

// Past its limit a region does not grow and stays as it was; it grows up to
// the limit exactly, however much more a chunk would have taken.
TEST(MappedRegion, StopsAtItsLimit) {
  MappedRegion region;
  region.limit = 10000;
  ASSERT_TRUE(GrowRegion(region, 5000));
  std::memcpy(region.base, "kept", 4);
  char* base = region.base;
  size_t size = region.size;
  EXPECT_FALSE(GrowRegion(region, 10001));
  EXPECT_EQ(region.base, base);
  EXPECT_EQ(region.size, size);
  ASSERT_TRUE(GrowRegion(region, 10000));
  EXPECT_EQ(region.size, 10000u);
  EXPECT_EQ(std::string(region.base, 4), "kept");
  ReleaseRegion(region);
  EXPECT_EQ(region.limit, 10000u);
}

}  // namespace
