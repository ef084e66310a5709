#include "files/write.h"
#include "support/temp_dir.h"
#include "support/memory_store.h"
