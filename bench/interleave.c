/* SPDX-License-Identifier: MIT */
/* Times commands against each other from interleaved runs: every round runs
 * each command once, the first command of a round moving on by one from
 * round to round, so that a slow spell of the machine falls on all of them
 * alike. Each command runs in its own directory, without a shell, with its
 * output thrown away.
 *
 *   interleave ROUNDS WARMUP_ROUNDS < COMMANDS > CSV
 *
 * COMMANDS holds one command a line: its name, its directory, the program
 * and its arguments, separated by tabs; words of the form NAME=VALUE in front
 * of the program are set in its environment. A line named "prepare" is not timed:
 * it runs before every run of the command on the line after it, for a
 * setup that each run must find as just made. The CSV has a line per command:
 * name, median, minimum and mean wall time in seconds, the median of its
 * minor page faults. A command that exits non-zero in any run ends the
 * timing with status 1.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kMaxCommands = 16, kMaxWords = 256, kMaxLine = 16384 };

struct Command {
  char line[kMaxLine];
  struct Command *prepare;  /* run before each run of this one, untimed */
  char *name;
  char *dir;
  char *argv[kMaxWords + 1];
  double *seconds;
  long *faults;
};

static struct Command commands[kMaxCommands];
static int command_count;

static struct Command preparations[kMaxCommands];
static int preparation_count;

/* Splits `line` into the command's name, directory and words. */
static int ParseCommand(const char *line, size_t length, struct Command *command) {
  memcpy(command->line, line, length + 1);
  char *fields[kMaxWords + 2];
  int count = 0;
  for (char *field = strtok(command->line, "\t"); field != NULL && count < kMaxWords + 2;
       field = strtok(NULL, "\t")) {
    fields[count++] = field;
  }
  if (count < 3) return 0;
  command->name = fields[0];
  command->dir = fields[1];
  for (int i = 2; i < count; ++i) command->argv[i - 2] = fields[i];
  command->argv[count - 2] = NULL;
  return 1;
}

static int ReadCommands(void) {
  static char line[kMaxLine];
  struct Command *prepare = NULL;
  while (fgets(line, sizeof line, stdin) != NULL) {
    size_t length = strcspn(line, "\n");
    line[length] = '\0';
    if (length == 0) continue;
    if (length + 1 > kMaxLine) return 0;
    if (strncmp(line, "prepare\t", 8) == 0) {
      if (preparation_count == kMaxCommands) return 0;
      prepare = &preparations[preparation_count++];
      if (!ParseCommand(line, length, prepare)) return 0;
      continue;
    }
    if (command_count == kMaxCommands) return 0;
    struct Command *command = &commands[command_count++];
    if (!ParseCommand(line, length, command)) return 0;
    command->prepare = prepare;
    prepare = NULL;
  }
  return command_count > 0;
}

static double Now(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

/* One run: its wall time, its minor faults; the exit status, -1 when it
 * could not be run or did not exit. */
static int RunOnce(const struct Command *command, double *seconds, long *faults) {
  double start = Now();
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    int null = open("/dev/null", O_RDWR);
    if (null < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0 || chdir(command->dir) != 0) _exit(126);
    char *const *words = command->argv;
    for (; words[0] != NULL && words[0][0] != '/' && strchr(words[0], '=') != NULL; ++words) {
      putenv(words[0]);
    }
    execv(words[0], words);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) return -1;
  }
  *seconds = Now() - start;
  *faults = usage.ru_minflt;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

static int CompareDoubles(const void *a, const void *b) {
  double x = *(const double *)a;
  double y = *(const double *)b;
  return (x > y) - (x < y);
}

static int CompareLongs(const void *a, const void *b) {
  long x = *(const long *)a;
  long y = *(const long *)b;
  return (x > y) - (x < y);
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: interleave ROUNDS WARMUP_ROUNDS < COMMANDS > CSV\n");
    return 2;
  }
  int rounds = atoi(argv[1]);
  int warmup = atoi(argv[2]);
  if (rounds < 1 || warmup < 0 || !ReadCommands()) {
    fprintf(stderr, "interleave: bad arguments or commands\n");
    return 2;
  }
  for (int c = 0; c < command_count; ++c) {
    commands[c].seconds = calloc((size_t)rounds, sizeof(double));
    commands[c].faults = calloc((size_t)rounds, sizeof(long));
    if (commands[c].seconds == NULL || commands[c].faults == NULL) return 2;
  }
  for (int round = -warmup; round < rounds; ++round) {
    for (int i = 0; i < command_count; ++i) {
      int c = (i + round + warmup) % command_count;
      double seconds = 0;
      long faults = 0;
      if (commands[c].prepare != NULL && RunOnce(commands[c].prepare, &seconds, &faults) != 0) {
        fprintf(stderr, "interleave: the preparation of %s failed\n", commands[c].name);
        return 1;
      }
      int status = RunOnce(&commands[c], &seconds, &faults);
      if (status != 0) {
        fprintf(stderr, "interleave: %s exited with status %d\n", commands[c].name, status);
        return 1;
      }
      if (round >= 0) {
        commands[c].seconds[round] = seconds;
        commands[c].faults[round] = faults;
      }
    }
  }
  for (int c = 0; c < command_count; ++c) {
    double sum = 0;
    for (int r = 0; r < rounds; ++r) sum += commands[c].seconds[r];
    qsort(commands[c].seconds, (size_t)rounds, sizeof(double), CompareDoubles);
    qsort(commands[c].faults, (size_t)rounds, sizeof(long), CompareLongs);
    double median = rounds % 2 == 1 ? commands[c].seconds[rounds / 2]
                                    : (commands[c].seconds[rounds / 2 - 1] +
                                       commands[c].seconds[rounds / 2]) / 2;
    printf("%s,%.9f,%.9f,%.9f,%ld\n", commands[c].name, median, commands[c].seconds[0],
           sum / rounds, commands[c].faults[rounds / 2]);
  }
  return 0;
}
