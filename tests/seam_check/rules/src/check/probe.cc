#include "host/host.h"
#include "replacement/turn.h"
