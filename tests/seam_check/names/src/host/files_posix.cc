#include "host/host.h"
#include "names/dos_names.h"
