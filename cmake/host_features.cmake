# SPDX-License-Identifier: MIT
# What the system that a POSIX host is built for gives beyond POSIX, asked of
# its compiler and C library rather than told by its name: each test sets
# KORVENAL_HAVE_<feature> to 1 or 0 (a cached answer, which the command line
# may set instead, to build the plainer form on this system), and the host's
# files are chosen or compiled by those answers.
#
# Where a feature is missing, src/host/unix/ has a plainer form of what it
# serves: the directory's entries read with readdir for getdents64, and a
# region that grows by a new mapping, copied, for mremap; a look that names
# the object instead of holding it, for O_PATH and /proc's reopen; no
# immutable or append-only reason, for the inode flags. The report's writing
# (src/host/linux/write_target.cc, new_file.cc, attributes.cc) has no plainer
# form: a system without what it needs stops the build here, and the message
# says what a port would write.
include(CheckCXXSourceCompiles)

set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Sets the cached `variable` to 1 when `source`, a translation unit that
# uses the feature, compiles, and to 0 otherwise.
function(korvenal_feature variable source)
  if(DEFINED CACHE{${variable}})
    return()
  endif()
  check_cxx_source_compiles("${source}" korvenal_feature_${variable})
  if(korvenal_feature_${variable})
    set(${variable} 1 CACHE STRING "Whether the system has this (1) or the host uses its plainer form (0)")
  else()
    set(${variable} 0 CACHE STRING "Whether the system has this (1) or the host uses its plainer form (0)")
  endif()
endfunction()

# Reads a directory's entries into a buffer of records, with no stream on the heap.
korvenal_feature(KORVENAL_HAVE_GETDENTS64 "
#include <dirent.h>
int main() { char b[4096]; return getdents64(0, b, sizeof b) < 0 && sizeof(dirent64) > 0; }")
# Grows a mapping in place, or moves its pages without copying them.
korvenal_feature(KORVENAL_HAVE_MREMAP "
#include <sys/mman.h>
int main() { return mremap(nullptr, 0, 4096, MREMAP_MAYMOVE) == MAP_FAILED; }")
# Holds an object by a descriptor that opens nothing.
korvenal_feature(KORVENAL_HAVE_O_PATH "
#include <fcntl.h>
int main() { return O_PATH | O_DIRECTORY; }")
# Tells the system's own /proc (where an open file is named) from anything
# else mounted there.
korvenal_feature(KORVENAL_HAVE_PROC_MAGIC "
#include <sys/vfs.h>
#include <linux/magic.h>
int main() { struct statfs s; return statfs(\"/proc/self/fd\", &s) == 0 && s.f_type == PROC_SUPER_MAGIC; }")
# The flags that keep a file from being written (immutable, append-only).
korvenal_feature(KORVENAL_HAVE_INODE_FLAGS "
#include <sys/ioctl.h>
#include <linux/fs.h>
int main() { int f = 0; return ioctl(0, FS_IOC_GETFLAGS, &f) == 0 && (f & (FS_IMMUTABLE_FL | FS_APPEND_FL)); }")
# A new file with no name until it is complete.
korvenal_feature(KORVENAL_HAVE_O_TMPFILE "
#include <fcntl.h>
int main() { return O_TMPFILE; }")
# An entry's mount, and the look that follows no link from a held directory.
korvenal_feature(KORVENAL_HAVE_STATX "
#include <fcntl.h>
#include <sys/stat.h>
int main() { struct statx s; return statx(AT_FDCWD, \"\", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &s); }")
# The file's room taken before it is written, its size kept.
korvenal_feature(KORVENAL_HAVE_FALLOCATE "
#include <fcntl.h>
int main() { return fallocate(0, FALLOC_FL_KEEP_SIZE, 0, 1); }")
# The extended attributes (and so the ACL) of a name, its links not followed.
korvenal_feature(KORVENAL_HAVE_LINK_XATTRS "
#include <sys/xattr.h>
int main() { char b[8]; return lgetxattr(\"\", \"\", b, 8) + llistxattr(\"\", b, 8) + lsetxattr(\"\", \"\", b, 0, 0); }")
# The access check of the kernel's own call, which a C library may answer itself.
korvenal_feature(KORVENAL_HAVE_FACCESSAT_SYSCALL "
#include <sys/syscall.h>
int main() { return SYS_faccessat; }")

# The processors of the run's mask, and a thread placed on one of them.
korvenal_feature(KORVENAL_HAVE_SCHED_AFFINITY "
#include <sched.h>
int main() { cpu_set_t s; CPU_ZERO(&s); return sched_getaffinity(0, sizeof s, &s) + sched_setaffinity(0, sizeof s, &s) + CPU_COUNT(&s); }")

unset(CMAKE_TRY_COMPILE_TARGET_TYPE)

set(korvenal_host_features)
foreach(feature GETDENTS64 MREMAP O_PATH PROC_MAGIC INODE_FLAGS O_TMPFILE STATX FALLOCATE
                LINK_XATTRS FACCESSAT_SYSCALL SCHED_AFFINITY)
  # As 1 or 0 whatever the command line said (ON, OFF, TRUE...): the host's
  # files test the value in the preprocessor.
  if(KORVENAL_HAVE_${feature})
    set(KORVENAL_HAVE_${feature} 1)
  else()
    set(KORVENAL_HAVE_${feature} 0)
  endif()
  list(APPEND korvenal_host_features KORVENAL_HAVE_${feature}=${KORVENAL_HAVE_${feature}})
  message(STATUS "Host feature ${feature}: ${KORVENAL_HAVE_${feature}}")
endforeach()

# A directory's entries: by getdents64 into the caller's buffer, or by readdir.
if(KORVENAL_HAVE_GETDENTS64)
  list(REMOVE_ITEM korvenal_host_sources ${PROJECT_SOURCE_DIR}/src/host/unix/directory_entries.cc)
  list(APPEND korvenal_host_sources src/host/linux/directory_entries.cc)
endif()

# The report's writing: where a write goes, the new file, its attributes.
set(korvenal_write_needs)
foreach(feature O_PATH O_TMPFILE STATX FALLOCATE LINK_XATTRS FACCESSAT_SYSCALL PROC_MAGIC)
  if(NOT KORVENAL_HAVE_${feature})
    list(APPEND korvenal_write_needs ${feature})
  endif()
endforeach()
if(korvenal_write_needs)
  list(JOIN korvenal_write_needs ", " korvenal_write_needs)
  message(FATAL_ERROR
    "This system lacks ${korvenal_write_needs}, which the host's writing of the report "
    "(src/host/linux/write_target.cc, new_file.cc and attributes.cc) is built on. A port "
    "writes src/host/unix/ forms of them: a directory held open for reading (or by name where "
    "it may only be searched), a new file created under a unique name beside the report and "
    "locked (the flow above the host already names and sweeps such files), the mount told by "
    "st_dev alone, no room taken before the write, and the attributes carried by the system's "
    "own calls (extattr_* on BSD, the ACL calls, or none). README.md, \"The code\", lists them.")
endif()
list(APPEND korvenal_host_sources src/host/linux/write_target.cc src/host/linux/new_file.cc
            src/host/linux/attributes.cc)
