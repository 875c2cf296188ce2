/* measure: runs one command and reports its wall time and peak memory.
 *
 *   measure COMMAND [ARG...]
 *
 * Prints one line, "<wall ms> <maxrss KiB> <exit status>", on standard
 * output once the command has ended. The command's standard input and
 * output go to /dev/null; its standard error stays.
 *
 * The wall time runs from just before fork() to the return of wait4(); the
 * peak memory is wait4()'s ru_maxrss of the child: the highest resident set
 * of that process over all the images it exec'd, and of any children it
 * waited for. A Windows exe started as "wine64 x.exe" runs as that very
 * process (the loader execs into it), so the figure covers the exe.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double NowMs(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

static void RunChild(char** argv) {
  int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, 0);
    dup2(null, 1);
    if (null > 2) close(null);
  }
  execvp(argv[0], argv);
  perror(argv[0]);
  _exit(127);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: measure COMMAND [ARG...]\n");
    return 2;
  }
  double start = NowMs();
  pid_t child = fork();
  if (child < 0) {
    perror("fork");
    return 1;
  }
  if (child == 0) RunChild(argv + 1);
  int status = 0;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) < 0) {
    perror("wait4");
    return 1;
  }
  double wall = NowMs() - start;
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  printf("%.3f %ld %d\n", wall, usage.ru_maxrss, code);
  return 0;
}
