// Reaches across to another phase.
#include "config/read_config.h"
#include "text/upward.h"
