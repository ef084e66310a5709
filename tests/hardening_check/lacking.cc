// SPDX-License-Identifier: MIT
// A program built once with every hardening option of the build and once
// without each of them in turn, for the self-tests of tools/check-hardening.
// Its function keeps an array on its stack and formats into it by its size,
// as the program's own WriteConsoleStatement and host code do.
#include <cstdio>

void WriteConsoleStatement(int number, const char* text) {
  char statement[64];
  std::snprintf(statement, sizeof statement, "%d %s", number, text);
  std::fputs(statement, stdout);
}

int main(int argc, char** argv) {
  WriteConsoleStatement(argc, argc > 1 ? argv[1] : "");
  return 0;
}
