#include <dirent.h>
#include <linux/fs.h>
#if KORVENAL_HAVE_PROC_MAGIC
#include <linux/magic.h>
#include <sys/vfs.h>
#else
#include <sys/statvfs.h>
#endif
#ifndef KORVENAL_HOST_UNIX_LISTING_H_
#include <sys/xattr.h>
#endif
#ifdef __linux__
#endif
#include "host/unix/unix_host.h"
#include "host/windows/windows_host.h"
// #include <linux/magic.h> in a comment is no include
