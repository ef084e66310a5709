#include "names/names.h"
