// A header that only one host has.
#include "host/listing_store_posix.h"
#include "host/names_posix.h"
#include "host/host.h"
