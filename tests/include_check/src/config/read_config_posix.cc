// Defines the knobs on one host, as a host's file may.
#include "config/read_config_testing.h"
