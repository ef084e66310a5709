// SPDX-License-Identifier: MIT
// Memory from the host for storage that grows with a run: whole pages of its
// own, outside the C++ heap, given back whole.
#include <windows.h>

#include "host/host.h"

void* HostMapMemory(size_t bytes) {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void HostUnmapMemory(void* memory, size_t /*bytes*/) { VirtualFree(memory, 0, MEM_RELEASE); }
