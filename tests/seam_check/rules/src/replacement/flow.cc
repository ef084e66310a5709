#include <unistd.h>
#if defined(_WIN32)
#endif
#include "host/host.h"
#include "replacement/turn.h"
