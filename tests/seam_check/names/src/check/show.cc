#include "names/drive_map.h"
