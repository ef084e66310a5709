// The seam.
#include "host/end_run.h"
