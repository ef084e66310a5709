#include "names/lookup.h"
#include "host/host.h"
// #include "support/temp_dir.h" in a comment is no include
