// Sleeps through the system.
#include <unistd.h>

#include <cstdint>
