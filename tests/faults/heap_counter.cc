// SPDX-License-Identifier: MIT
// A test-only LD_PRELOAD library that counts a program's heap allocations:
// every malloc, calloc, realloc and aligned allocation (operator new goes
// through malloc) is counted and handed on to the C library's allocator. When
// the program exits, "<allocations> <bytes>" is written to the file named by
// KORVENAL_HEAP_COUNT.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>

// The C library's own entry points, which need no lookup: a dlsym-based
// wrapper would be called by dlsym itself before it knows where to go.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

unsigned long allocations = 0;
unsigned long bytes = 0;

void Count(size_t size) {
  ++allocations;
  bytes += size;
}

size_t FormatNumber(unsigned long number, char* out) {
  char digits[24];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  for (size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  return count;
}

__attribute__((destructor)) void WriteCount() {
  const char* path = getenv("KORVENAL_HEAP_COUNT");
  if (path == nullptr) return;
  char line[64];
  size_t length = FormatNumber(allocations, line);
  line[length++] = ' ';
  length += FormatNumber(bytes, line + length);
  line[length++] = '\n';
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ssize_t ignored = write(fd, line, length);
  (void)ignored;
  close(fd);
}

}  // namespace

extern "C" {

void* malloc(size_t size) {
  Count(size);
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  Count(count * size);
  return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) {
  Count(size);
  return __libc_realloc(pointer, size);
}

void* reallocarray(void* pointer, size_t count, size_t size) {
  if (size != 0 && count > static_cast<size_t>(-1) / size) {
    errno = ENOMEM;
    return nullptr;
  }
  Count(count * size);
  return __libc_realloc(pointer, count * size);
}

void* memalign(size_t alignment, size_t size) {
  Count(size);
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
  Count(size);
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
  Count(size);
  void* pointer = __libc_memalign(alignment, size);
  if (pointer == nullptr) return ENOMEM;
  *out = pointer;
  return 0;
}

void* valloc(size_t size) {
  Count(size);
  return __libc_memalign(static_cast<size_t>(sysconf(_SC_PAGESIZE)), size);
}

}  // extern "C"
