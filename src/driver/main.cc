// SPDX-License-Identifier: MIT
#include "driver/driver.h"

// Hands the command line to RunKorvenal and returns its status.
int main(int argc, char** argv) { return static_cast<int>(RunKorvenal(argc, argv)); }
