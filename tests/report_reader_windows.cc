// SPDX-License-Identifier: MIT
// A reader of the report for the tests under Wine, a Windows program as a
// service's display is. "loop REPORT A B STOP" opens the report sharing
// reading and writing, reads it whole, closes it and pauses a millisecond,
// until the file STOP exists, and counts the reads that were neither A's
// bytes nor B's. "hold REPORT STOP" opens it sharing reading, writing and
// deleting and keeps it open until STOP exists. Either creates STOP.ready
// once the report is open the first time, and prints what it saw: for a
// loop, also how often the report could not be opened, and why last.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::wstring Wide(const char* text) {
  wchar_t wide[4096];
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, 4096);
  return wide;
}

bool Exists(const std::wstring& name) {
  return GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadAll(HANDLE file) {
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  return bytes;
}

std::string ReadNamed(const std::wstring& name) {
  HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  std::string bytes = ReadAll(file);
  CloseHandle(file);
  return bytes;
}

void MarkReady(const std::wstring& stop) {
  HANDLE ready = CreateFileW((stop + L".ready").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  CloseHandle(ready);
}

int Loop(const std::wstring& report, const std::string& a, const std::string& b,
         const std::wstring& stop) {
  long reads = 0, neither = 0, unopened = 0;
  DWORD last_error = 0;
  bool ready = false;
  while (!Exists(stop)) {
    HANDLE file = CreateFileW(report.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      ++unopened;
      last_error = GetLastError();
    } else {
      std::string seen = ReadAll(file);
      CloseHandle(file);
      ++reads;
      if (seen != a && seen != b) ++neither;
      if (!ready) MarkReady(stop);
      ready = true;
    }
    Sleep(1);
  }
  std::printf("reads %ld neither %ld unopened %ld (last error %lu)\n", reads, neither, unopened,
              last_error);
  return 0;
}

int Hold(const std::wstring& report, const std::wstring& stop) {
  HANDLE file = CreateFileW(report.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 2;
  MarkReady(stop);
  while (!Exists(stop)) Sleep(5);
  std::printf("held %zu bytes\n", ReadAll(file).size());
  CloseHandle(file);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "loop") == 0) {
    return Loop(Wide(argv[2]), ReadNamed(Wide(argv[3])), ReadNamed(Wide(argv[4])), Wide(argv[5]));
  }
  if (argc == 4 && std::strcmp(argv[1], "hold") == 0) return Hold(Wide(argv[2]), Wide(argv[3]));
  std::fprintf(stderr, "usage: report_reader loop REPORT A B STOP | hold REPORT STOP\n");
  return 64;
}
