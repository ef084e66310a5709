// Watches a phase, as the check may, and reaches up to the driver.
#include "config/read_config.h"
#include "driver/driver.h"
