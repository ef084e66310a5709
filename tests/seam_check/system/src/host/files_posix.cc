// A host file: the system is its business.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
