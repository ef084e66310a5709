#include "host/posix_host.h"
#include "host/windows_host.h"
