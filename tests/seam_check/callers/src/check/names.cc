// Shows where a name leads, as the check may.
#include "host/host_names.h"
