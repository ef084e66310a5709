// Defines the knobs, as the one production file that may.
#include "config/read_config.h"
#include "config/read_config_testing.h"
