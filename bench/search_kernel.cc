// Prints the counter search kernel that korvenal chooses on this machine.
#include <cstdio>

#include "files/counter_search.h"

int main() {
  std::printf("%s\n", SearchKernelName(ChosenSearchKernel()));
  return 0;
}
