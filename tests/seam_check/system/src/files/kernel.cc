// Standard and compiler headers are not the system's.
#include <immintrin.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
