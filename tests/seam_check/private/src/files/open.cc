// A shared header of one host, from the file layer.
#include "host/posix_host.h"
