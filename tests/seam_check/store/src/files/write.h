#include "support/memory_store.h"
