// SPDX-License-Identifier: MIT
// Memory from the host for storage that grows with a run: whole pages of its
// own, outside the C++ heap, given back whole.
#include <sys/mman.h>

#include "host/host.h"

void* HostMapMemory(size_t bytes) {
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return memory == MAP_FAILED ? nullptr : memory;
}

void HostUnmapMemory(void* memory, size_t bytes) { munmap(memory, bytes); }
