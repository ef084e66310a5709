// SPDX-License-Identifier: MIT
// What the C library allocates for a program that does nothing but start the
// number of threads given and wait for them, as korvenal starts its counter
// readers: each thread's own records, which no program can do without.
#include <pthread.h>

#include <cstdlib>

namespace {
void* Nothing(void*) { return nullptr; }
}  // namespace

int main(int argc, char** argv) {
  int threads = argc > 1 ? std::atoi(argv[1]) : 0;
  pthread_t started[16];
  if (threads > 16) threads = 16;
  for (int i = 0; i < threads; ++i) {
    if (pthread_create(&started[i], nullptr, Nothing, nullptr) != 0) return 1;
  }
  for (int i = 0; i < threads; ++i) pthread_join(started[i], nullptr);
}
