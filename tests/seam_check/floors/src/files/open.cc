#include "host/host.h"
#include "host/unix/unix_host.h"
