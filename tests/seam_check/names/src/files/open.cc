#include "host/host.h"
#include "names/names.h"
