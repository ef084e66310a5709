// Reaches up to the driver.
#include "driver/driver.h"
