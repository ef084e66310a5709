// A wide name from the system.
#include <windows.h>
