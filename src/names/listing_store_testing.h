// SPDX-License-Identifier: MIT
// What tests need of the listings' store and the program does not: how much
// it holds from the system. Only tests include this header.
#ifndef KORVENAL_NAMES_LISTING_STORE_TESTING_H_
#define KORVENAL_NAMES_LISTING_STORE_TESTING_H_

#include <cstddef>

// The bytes of listings the store holds from the system now.
size_t ListingStorageBytes();

#endif  // KORVENAL_NAMES_LISTING_STORE_TESTING_H_
