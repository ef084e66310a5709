// Looks at a file for itself.
#include <sys/stat.h>
#include <csignal>
