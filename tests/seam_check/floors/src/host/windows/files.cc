#include <windows.h>
#include "host/windows/windows_host.h"
#include "host/linux/records.h"
