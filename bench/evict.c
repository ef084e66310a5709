/* SPDX-License-Identifier: MIT */
/* Drops the page cache of every regular file under each directory given, as
 * after a restart or on a device whose cache has long moved on: the next
 * read of each file waits for the disk. No root is needed: the files are
 * only opened to read and advised (posix_fadvise POSIX_FADV_DONTNEED), which
 * drops their pages that hold no unwritten bytes (a tree just written needs
 * a sync first). The directories' own blocks and the names the system keeps
 * stay cached: that part of a cold start is not measured.
 *
 *   evict [--resident] DIR...
 *
 * With --resident it evicts nothing and prints how many of the files' pages
 * are in memory, and of how many, so that a bench can see that eviction
 * works on its disk (a tmpfs, for one, keeps every page).
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kPathSize = 4096 };

static int count_only;
static unsigned long long pages_resident, pages_total;
static int failures;

static void CountResident(int file, off_t size) {
  if (size == 0) return;
  long page = sysconf(_SC_PAGESIZE);
  size_t pages = (size_t)((size + page - 1) / page);
  void *mapped = mmap(NULL, (size_t)size, PROT_READ, MAP_SHARED, file, 0);
  if (mapped == MAP_FAILED) {
    ++failures;
    return;
  }
  static unsigned char vector[1 << 20];
  size_t done = 0;
  while (done < pages) {
    size_t chunk = pages - done < sizeof vector ? pages - done : sizeof vector;
    if (mincore((char *)mapped + done * (size_t)page, chunk * (size_t)page, vector) != 0) {
      ++failures;
      break;
    }
    for (size_t i = 0; i < chunk; ++i) pages_resident += vector[i] & 1;
    done += chunk;
  }
  pages_total += pages;
  munmap(mapped, (size_t)size);
}

static void Visit(const char *path) {
  DIR *listing = opendir(path);
  if (listing == NULL) {
    fprintf(stderr, "evict: cannot list %s\n", path);
    ++failures;
    return;
  }
  struct dirent *entry;
  while ((entry = readdir(listing)) != NULL) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    char child[kPathSize];
    if ((size_t)snprintf(child, sizeof child, "%s/%s", path, entry->d_name) >= sizeof child) {
      ++failures;
      continue;
    }
    struct stat info;
    if (lstat(child, &info) != 0) {
      ++failures;
      continue;
    }
    if (S_ISDIR(info.st_mode)) {
      Visit(child);
    } else if (S_ISREG(info.st_mode)) {
      int file = open(child, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      if (file < 0) {
        ++failures;
        continue;
      }
      if (count_only) {
        CountResident(file, info.st_size);
      } else if (posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED) != 0) {
        ++failures;
      }
      close(file);
    }
  }
  closedir(listing);
}

int main(int argc, char **argv) {
  int first = 1;
  if (argc > 1 && strcmp(argv[1], "--resident") == 0) {
    count_only = 1;
    first = 2;
  }
  if (first >= argc) {
    fprintf(stderr, "usage: evict [--resident] DIR...\n");
    return 2;
  }
  for (int i = first; i < argc; ++i) Visit(argv[i]);
  if (count_only) printf("%llu of %llu pages resident\n", pages_resident, pages_total);
  return failures == 0 ? 0 : 1;
}
