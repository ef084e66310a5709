// SPDX-License-Identifier: MIT
#include "host/mapped_region.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// The first chunk, and the most a region grows by beyond what is asked: a
// region doubles while small, and at the limit of the address space the
// program is given, asks for no more than it needs.
constexpr size_t kFirstChunk = size_t{64} << 10;
constexpr size_t kLargestChunk = size_t{16} << 20;

size_t PageSize() {
  static const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

size_t RoundToPages(size_t bytes) { return (bytes + PageSize() - 1) / PageSize() * PageSize(); }

// The whole pages in `bytes`.
size_t PagesIn(size_t bytes) { return bytes / PageSize() * PageSize(); }

// A new mapping of `size` bytes, or MAP_FAILED.
void* MapPages(size_t size) {
  return mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}

// The region's pages moved to a mapping of `size` bytes, which the kernel
// grows in place where it can, or MAP_FAILED with the region as it was.
// Where it cannot move pages, a new mapping is filled from the old one.
void* GrownMapping(const MappedRegion& region, size_t size) {
#if KORVENAL_HAVE_MREMAP
  return mremap(region.base, region.size, size, MREMAP_MAYMOVE);
#else
  void* at = MapPages(size);
  if (at == MAP_FAILED) return at;
  std::memcpy(at, region.base, region.size);
  munmap(region.base, region.size);
  return at;
#endif
}

// Maps `size` bytes in place of the region's mapping, keeping its contents.
bool Remap(MappedRegion& region, size_t size) {
  void* at = region.base == nullptr ? MapPages(size) : GrownMapping(region, size);
  if (at == MAP_FAILED) return false;
  region.base = static_cast<char*>(at);
  region.size = size;
  return true;
}

}  // namespace

bool GrowRegion(MappedRegion& region, size_t bytes) {
  if (bytes <= region.size) return true;
  if (bytes > region.limit) return false;
  size_t needed = std::min(RoundToPages(bytes), region.limit);
  if (needed >= region.refused) return false;
  size_t chunk = std::clamp(region.size, kFirstChunk, kLargestChunk);
  size_t roomy = std::min(RoundToPages(std::max(bytes, region.size + chunk)), region.limit);
  // Near the end of what the system gives, half the chunk and half again:
  // a region that then grows by a page at a time would move at every page.
  for (size_t extra = roomy - needed;; extra = PagesIn(extra / 2)) {
    if (Remap(region, needed + extra)) return true;
    if (extra == 0) {
      region.refused = std::min(region.refused, needed);
      return false;
    }
  }
}

void ReleaseRegion(MappedRegion& region) {
  if (region.base != nullptr) munmap(region.base, region.size);
  region.base = nullptr;
  region.size = 0;
  region.refused = static_cast<size_t>(-1);
}
