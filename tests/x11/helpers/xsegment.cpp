// Another program's System V shared memory, for the tests: makes a segment
// of 32 MiB filled with 0x5A and leaves it in place (in an IPC namespace of
// its own, as "unshare --ipc" gives, it is segment 0), then runs the
// command it was given in its own place.
//
//   xsegment COMMAND [ARGUMENT...]
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  constexpr size_t kSize = size_t{32} << 20;
  int id = argc > 1 ? shmget(IPC_PRIVATE, kSize, IPC_CREAT | 0600) : -1;
  void* at = id >= 0 ? shmat(id, nullptr, 0) : reinterpret_cast<void*>(-1);
  if (at == reinterpret_cast<void*>(-1)) {
    fprintf(stderr, "xsegment: no segment, or no command\n");
    return 1;
  }
  memset(at, 0x5A, kSize);
  shmdt(at);
  execvp(argv[1], argv + 1);
  perror("xsegment");
  return 127;
}
