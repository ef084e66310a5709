#include <linux/magic.h>
#include <sys/syscall.h>
#include "host/unix/unix_host.h"
