// SPDX-License-Identifier: MIT
// What a run of korvenal with the fault library in front of it needs in its
// environment besides the library itself.
#ifndef KORVENAL_TESTS_FAULTS_FAULT_LIBRARY_H_
#define KORVENAL_TESTS_FAULTS_FAULT_LIBRARY_H_

#include <cstdlib>
#include <string>

// "ASAN_OPTIONS=...": a sanitized korvenal insists on its runtime coming
// first; the fault library goes in front of it and only passes calls on.
inline std::string AsanOptionsBehindTheFaultLibrary() {
  const char* current = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (current && *current ? std::string(current) + ":" : "") +
         "verify_asan_link_order=0";
}

#endif  // KORVENAL_TESTS_FAULTS_FAULT_LIBRARY_H_
