// SPDX-License-Identifier: MIT
// What tests need of the directory listings and the program does not: less
// storage than the system would give, and a count of what the listings did.
// Only tests include this header.
#ifndef KORVENAL_NAMES_DIR_LISTINGS_TESTING_H_
#define KORVENAL_NAMES_DIR_LISTINGS_TESTING_H_

#include <cstddef>

// Forgets every kept listing and lets the listings take no more than `bytes`
// of storage until ResetDirListings, so that a test can see memory run short
// without using it up.
void LimitListingStorage(size_t bytes);

// What the listings have done since the last reset.
struct ListingActivity {
  unsigned reads = 0;      // directories read
  unsigned kept_uses = 0;  // lookups answered from a kept listing
  unsigned looks = 0;      // looks at a kept listing's directory
};
ListingActivity ListingActivitySoFar();

#endif  // KORVENAL_NAMES_DIR_LISTINGS_TESTING_H_
