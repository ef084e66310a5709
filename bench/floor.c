/* SPDX-License-Identifier: MIT */
/* The floor of korvenal's job: only the input and output that any program
 * doing it must do, and nothing else. In the current directory it opens,
 * reads with a 64 KiB buffer and closes KORVENAL.CFG, the list it names and
 * the DESCRIPT.ION of every list line, in list order, then writes a 2 KB
 * report where the configuration says, durably: a new file beside it,
 * fsync, rename.
 *
 *   floor [--fold] [--rules] [--drive DIR]
 *
 * Names are taken as the bench's setups spell them: "C:" and a path of
 * backslashes, on drive C: below DIR when given (else the current
 * directory). --fold is for a list in upper case over a tree in lower case:
 * the path is lower-cased, and each area's directory is read once to find
 * its description file without regard to case, the one directory read per
 * area that such a lookup cannot do without. Counts nothing: the bytes are
 * read and dropped.
 *
 * --rules adds the calls that korvenal's own rules make on top of that
 * job, so that what is left between the two is korvenal's own cost: each
 * file held by an O_PATH descriptor and looked at there before it is opened
 * through its /proc/self/fd entry, the holding descriptor closed (only a
 * regular file is opened, and the file opened is the one looked at), the
 * report's directory flushed
 * after the rename (so that the new report survives a crash), and with
 * --fold a stat of each directory on an area's way whose listing a lookup
 * keeps (the top directory and the area's parent: a kept listing holds only
 * while its directory is unchanged) when the area before went another way:
 * while the lines go through a directory one after another, it is looked at
 * once.
 */
#define _GNU_SOURCE
#include <ctype.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kBufferSize = 64 * 1024, kReportSize = 2048, kPathSize = 4096 };

/* The list stays open while each area is read, as in korvenal: a buffer
 * each. */
static char list_buffer[kBufferSize];
static char file_buffer[kBufferSize];
static int fold;
static int rules;
static const char *drive_dir;

static void Fail(const char *what, const char *name) {
  fprintf(stderr, "floor: %s %s\n", what, name);
  exit(1);
}

/* Reads the whole file through `buffer`; `line` (when given) gets each line,
 * without its line end, as it comes. */
/* Opens `path` to read; under --rules through a descriptor that holds the
 * file looked at. */
static int OpenToRead(const char *path) {
  if (!rules) return open(path, O_RDONLY | O_CLOEXEC);
  int held = open(path, O_PATH | O_CLOEXEC);
  struct stat info;
  if (held < 0 || fstat(held, &info) != 0 || !S_ISREG(info.st_mode)) Fail("cannot look at", path);
  char entry[32];
  snprintf(entry, sizeof entry, "/proc/self/fd/%d", held);
  int handle = open(entry, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  close(held);
  return handle;
}

static void ReadFile(const char *path, char *buffer, void (*line)(const char *text)) {
  int handle = OpenToRead(path);
  if (handle < 0) Fail("cannot open", path);
  char pending[kPathSize];
  size_t kept = 0;
  ssize_t got;
  while ((got = read(handle, buffer, kBufferSize)) > 0) {
    if (line == NULL) continue;
    for (ssize_t i = 0; i < got; ++i) {
      char c = buffer[i];
      if (c == '\r' || c == '\n') {
        if (kept > 0) {
          pending[kept] = '\0';
          line(pending);
        }
        kept = 0;
      } else if (kept + 1 < sizeof pending) {
        pending[kept++] = c;
      }
    }
  }
  if (got < 0) Fail("cannot read", path);
  if (line != NULL && kept > 0) {
    pending[kept] = '\0';
    line(pending);
  }
  close(handle);
}

/* "C:FILES\AREA1" or "C:\FILES\AREA1" as a host path. */
static void HostPath(const char *dos, char *path) {
  if (isalpha((unsigned char)dos[0]) && dos[1] == ':') dos += 2;
  while (*dos == '\\') ++dos;
  size_t length = 0;
  if (drive_dir != NULL) length = (size_t)snprintf(path, kPathSize, "%s/", drive_dir);
  for (; *dos != '\0' && length + 1 < kPathSize; ++dos) {
    char c = *dos == '\\' ? '/' : *dos;
    path[length++] = fold ? (char)tolower((unsigned char)c) : c;
  }
  path[length] = '\0';
}

/* The area directory of the line before, and whether there was one. */
static char previous[kPathSize];
static int has_previous;

/* Whether the directory of the first `length` bytes of `directory` was on
 * the way of the line before. */
static int OnPreviousWay(const char *directory, size_t length) {
  return has_previous && strncmp(previous, directory, length) == 0 &&
         (previous[length] == '/' || previous[length] == '\0');
}

/* A stat of "." and of each directory above the area's own that the line
 * before did not go through. */
static void CheckKeptDirectories(const char *directory) {
  struct stat info;
  if (!has_previous && stat(".", &info) != 0) Fail("cannot stat", ".");
  char parent[kPathSize];
  for (size_t i = 0; directory[i] != '\0'; ++i) {
    if (directory[i] != '/' || i == 0 || OnPreviousWay(directory, i)) continue;
    memcpy(parent, directory, i);
    parent[i] = '\0';
    if (stat(parent, &info) != 0) Fail("cannot stat", parent);
  }
  snprintf(previous, sizeof previous, "%s", directory);
  has_previous = 1;
}

static void ScanArea(const char *line) {
  /* NAME PATH REST */
  const char *at = line;
  while (*at == ' ') ++at;
  while (*at != '\0' && *at != ' ') ++at;
  while (*at == ' ') ++at;
  char dos[kPathSize];
  size_t length = 0;
  while (at[length] != '\0' && at[length] != ' ' && length + 1 < sizeof dos) {
    dos[length] = at[length];
    ++length;
  }
  dos[length] = '\0';
  if (length == 0) return;
  char directory[kPathSize];
  char file[kPathSize + 256];
  HostPath(dos, directory);
  if (!fold) {
    snprintf(file, sizeof file, "%s/DESCRIPT.ION", directory);
  } else {
    if (rules) CheckKeptDirectories(directory);
    DIR *listing = opendir(directory);
    if (listing == NULL) Fail("cannot list", directory);
    struct dirent *entry;
    file[0] = '\0';
    while ((entry = readdir(listing)) != NULL) {
      if (strcasecmp(entry->d_name, "DESCRIPT.ION") == 0) {
        snprintf(file, sizeof file, "%s/%s", directory, entry->d_name);
        break;
      }
    }
    closedir(listing);
    if (file[0] == '\0') Fail("no description file in", directory);
  }
  ReadFile(file, file_buffer, NULL);
}

static char list_name[kPathSize];
static char report_name[kPathSize];

static void TakeKey(const char *line, const char *key, char *name) {
  size_t key_length = strlen(key);
  if (strncasecmp(line, key, key_length) != 0) return;
  line += key_length;
  while (*line == ' ') ++line;
  HostPath(line, name);
}

static void ConfigLine(const char *line) {
  TakeKey(line, "DIRFILE:", list_name);
  TakeKey(line, "ANSIFILE:", report_name);
}

static void FlushDirectoryOf(const char *file) {
  char directory[kPathSize];
  const char *slash = strrchr(file, '/');
  size_t length = slash == NULL ? 0 : (size_t)(slash - file);
  if (length == 0) {
    strcpy(directory, slash == NULL ? "." : "/");
  } else {
    memcpy(directory, file, length);
    directory[length] = '\0';
  }
  int handle = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0 || fsync(handle) != 0) Fail("cannot flush", directory);
  close(handle);
}

static void WriteReport(void) {
  char temporary[kPathSize + 16];
  snprintf(temporary, sizeof temporary, "%s.floor", report_name);
  int handle = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (handle < 0) Fail("cannot create", temporary);
  static char report[kReportSize];
  memset(report, ' ', sizeof report);
  if (write(handle, report, sizeof report) != (ssize_t)sizeof report || fsync(handle) != 0 ||
      close(handle) != 0 || rename(temporary, report_name) != 0) {
    unlink(temporary);
    Fail("cannot write", report_name);
  }
  if (rules) FlushDirectoryOf(report_name);
}

int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--fold") == 0) {
      fold = 1;
    } else if (strcmp(argv[i], "--rules") == 0) {
      rules = 1;
    } else if (strcmp(argv[i], "--drive") == 0 && i + 1 < argc) {
      drive_dir = argv[++i];
    } else {
      fprintf(stderr, "usage: floor [--fold] [--rules] [--drive DIR]\n");
      return 2;
    }
  }
  /* The configuration and the list sit in the current directory, spelled
   * as named: only the areas' paths are folded and mapped. */
  int folding = fold;
  const char *mapped = drive_dir;
  fold = 0;
  drive_dir = NULL;
  ReadFile("KORVENAL.CFG", list_buffer, ConfigLine);
  if (list_name[0] == '\0' || report_name[0] == '\0') {
    Fail("no DIRFILE: or ANSIFILE: in", "KORVENAL.CFG");
  }
  fold = folding;
  drive_dir = mapped;
  ReadFile(list_name, list_buffer, ScanArea);
  WriteReport();
  return 0;
}
