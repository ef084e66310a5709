// Reaches into the host from a phase.
#include "host/host.h"
