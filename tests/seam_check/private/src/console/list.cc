// A header that only one host has.
#include "host/listing_store.h"
#include "host/names_posix.h"
#include "host/host.h"
