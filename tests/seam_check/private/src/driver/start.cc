// The other host's, from the driver.
#include "host/windows_host.h"
