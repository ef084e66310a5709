// Comments and code may name _WIN32 and __linux__ without testing them.
// #if defined(_WIN32)
#if defined(__x86_64__)
const char* kSystems = "_WIN32 __linux__";
#endif
