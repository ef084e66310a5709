// SPDX-License-Identifier: MIT
// The processors a run may use, and a thread placed on one of them, from the
// process's affinity mask (the processor group it started in).
#include <windows.h>

#include <bit>
#include <cstdint>

#include "host/host.h"

namespace {

// What each started thread runs, by its index.
void (*thread_runs[kHostMaxThreads])(int index);

DWORD WINAPI RunThread(LPVOID index_pointer) {
  int index = static_cast<int>(reinterpret_cast<intptr_t>(index_pointer));
  thread_runs[index](index);
  return 0;
}

uint64_t ProcessMask() {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 0;
  return static_cast<uint64_t>(process);
}

}  // namespace

int HostUsableProcessors() {
  int count = std::popcount(ProcessMask());
  return count > 0 ? count : 1;
}

void HostPlaceThreadOn(int index) {
  uint64_t mask = ProcessMask();
  int count = std::popcount(mask);
  if (count <= 1) return;
  for (int wanted = index % count; wanted > 0; --wanted) mask &= mask - 1;
  // A thread that cannot be placed runs where the system puts it.
  SetThreadAffinityMask(GetCurrentThread(), static_cast<DWORD_PTR>(mask & -mask));
}

bool HostStartThread(void (*run)(int index), int index, HostThread& thread) {
  if (index < 0 || index >= kHostMaxThreads) return false;
  thread_runs[index] = run;
  HANDLE started = CreateThread(nullptr, 0, RunThread,
                                reinterpret_cast<LPVOID>(static_cast<intptr_t>(index)), 0, nullptr);
  if (started == nullptr) return false;
  thread = reinterpret_cast<HostThread>(started);
  return true;
}

void HostJoinThread(HostThread thread) {
  HANDLE handle = reinterpret_cast<HANDLE>(thread);
  WaitForSingleObject(handle, INFINITE);
  CloseHandle(handle);
}
