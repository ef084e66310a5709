#include "host/host.h"
#include "replacement/name.h"
