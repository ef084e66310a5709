#include "host/replace_posix.h"
#include "host/files_posix_testing.h"
#include "host/posix_host.h"
#include "names/names.h"
