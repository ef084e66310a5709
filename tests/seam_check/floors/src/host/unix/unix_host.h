#include <sys/stat.h>
#include "host/host.h"
