// Picks a kernel by the system built for.
#if defined(__x86_64__) && !defined(_WIN32)
#define FAST 1
#endif
