// Reaches for a test knob in the program.
#include "config/read_config_testing.h"
