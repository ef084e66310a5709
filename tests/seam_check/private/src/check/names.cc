// The public headers are for every caller of the host.
#include "host/host.h"
#include "host/host_names.h"
