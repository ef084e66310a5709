#include "host/host.h"
#include "host/memory_host.h"
