// A host file shares its host's headers.
#include "host/posix_host.h"
#include "host/listing_store_posix.h"
