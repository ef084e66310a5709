// A host file shares its host's headers.
#include "host/posix.h"
#include "host/listing_store.h"
