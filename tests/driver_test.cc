#include "gtest/gtest.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

constexpr char kBanner[] = "KORVENAL V1.0 - the busiest download directories\n";

TEST(Driver, MissingConfigurationEndsWithErrorLineAndStatusOne) {
  TempDir dir;
  RunResult run = RunKorvenalIn(dir.path());
  EXPECT_EQ(run.console, std::string(kBanner) + "Error: KORVENAL.CFG not found!\n");
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.exit_status, 1);
}

}  // namespace
