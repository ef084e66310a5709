#include "host/unix/files_testing.h"
#include "host/linux/records.h"
