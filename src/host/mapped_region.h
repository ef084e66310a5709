// SPDX-License-Identifier: MIT
// Memory taken from the system a chunk at a time, as one region that grows
// in place or moves as a whole, and given back whole: storage that costs
// nothing until it is needed and never comes from the program's heap. Its
// contents are moved with it, so what lives there refers to it by offsets.
// The directory listings that the lookup of names keeps live there
// (names/listing_store.h). Served by unix/mapped_region.cc and, from the
// heap, by the memory store; a host that finds DOS names itself (Windows)
// keeps no listing and has none.
#ifndef KORVENAL_HOST_MAPPED_REGION_H_
#define KORVENAL_HOST_MAPPED_REGION_H_

#include <cstddef>

struct MappedRegion {
  char* base = nullptr;
  size_t size = 0;                         // bytes mapped; 0 with no storage
  size_t limit = static_cast<size_t>(-1);  // the most it may grow to
  // The smallest size the system refused, not asked for again: in a run,
  // nothing gives memory back before the end.
  size_t refused = static_cast<size_t>(-1);
};

// Makes the region at least `bytes` large, keeping its contents, taking a
// chunk more than asked so that a region that grows by little steps is
// seldom moved. False, with the region as it was, when the system gives no
// more memory or `bytes` passes the limit.
bool GrowRegion(MappedRegion& region, size_t bytes);

// Gives all of the region's memory back; its limit stays, and any size may
// be asked for again.
void ReleaseRegion(MappedRegion& region);

#endif  // KORVENAL_HOST_MAPPED_REGION_H_
