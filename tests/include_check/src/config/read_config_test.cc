// Turns the knobs, as a test may.
#include "config/read_config_testing.h"
