// Reaches into the host from the text values.
#include "host/end_run.h"
