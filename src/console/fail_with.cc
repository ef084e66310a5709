#include "console/fail_with.h"

#include <cstdlib>

#include "console/console.h"

void FailWith(const ShortText<>& message) {
  WriteConsoleStatement(LineEnd::kYes, "Error: ", message);
  std::_Exit(kFailWithExitStatus);
}
