#include "report/screen.h"
#include "support/temp_dir.h"
