#include "host/host.h"
#include "host/host_names.h"
#include "host/posix_host.h"
#include "names/dos_names.h"
