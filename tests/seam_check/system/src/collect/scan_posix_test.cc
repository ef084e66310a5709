// A test may stage what it tests with the system.
#include <fcntl.h>
#include <unistd.h>
