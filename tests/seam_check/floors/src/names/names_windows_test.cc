#include "host/windows/windows_host.h"
#include "host/unix/unix_host.h"
