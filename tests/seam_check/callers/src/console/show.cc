// Wraps the host, as the console does.
#include "host/host.h"
#include "text/cut.h"
