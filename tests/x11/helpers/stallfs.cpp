// A folder whose writes can hang, for the tests: a FUSE file system of one
// flat folder kept in memory, mounted at MOUNT in a mount namespace of its
// own, that answers a write to the Nth file created in it only when the
// kernel interrupts it (the writer got a signal), and then with EINTR, as a
// stalled network file does. It runs COMMAND in MOUNT, says "stallfs: a
// write hangs" on standard output when the first such write comes, and once
// COMMAND and its own children have ended copies the files the folder holds
// then (whole or not) into OUT and exits as COMMAND did (128 + its signal
// when a signal ended it). Needs root (the mount).
//
//   stallfs N OUT MOUNT COMMAND [ARGUMENT...]
#include <errno.h>
#include <fcntl.h>
#include <linux/fuse.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Node {
  uint32_t mode = S_IFREG | 0600;
  uint32_t uid = 0;
  uint32_t gid = 0;
  uint32_t links = 1;
  bool stalls = false;
  std::vector<char> data;
};

std::map<uint64_t, Node> g_nodes;  // by node ID; 1 is the folder
std::map<std::string, uint64_t> g_names;
uint64_t g_nextNode = 2;
int g_created = 0;
int g_stallAt = 0;
bool g_said = false;
std::vector<uint64_t> g_hanging;  // the writes not answered
int g_fuse = -1;

void Reply(uint64_t unique, int error, const void* body = nullptr, size_t size = 0) {
  fuse_out_header header = {};
  header.len = static_cast<uint32_t>(sizeof header + (error == 0 ? size : 0));
  header.error = -error;
  header.unique = unique;
  std::vector<char> out(reinterpret_cast<char*>(&header),
                        reinterpret_cast<char*>(&header) + sizeof header);
  if (error == 0 && size > 0) {
    out.insert(out.end(), static_cast<const char*>(body), static_cast<const char*>(body) + size);
  }
  if (write(g_fuse, out.data(), out.size()) < 0 && errno != ENOENT) perror("stallfs: reply");
}

fuse_attr AttrOf(uint64_t id) {
  fuse_attr attr = {};
  attr.ino = id;
  attr.blksize = 4096;
  if (id == 1) {
    attr.mode = S_IFDIR | 0777;
    attr.nlink = 2;
    return attr;
  }
  const Node& node = g_nodes[id];
  attr.mode = node.mode;
  attr.nlink = node.links;
  attr.uid = node.uid;
  attr.gid = node.gid;
  attr.size = node.data.size();
  attr.blocks = (attr.size + 511) / 512;
  return attr;
}

void ReplyEntry(uint64_t unique, uint64_t id, const fuse_open_out* open = nullptr) {
  struct {
    fuse_entry_out entry;
    fuse_open_out open;
  } out = {};
  out.entry.nodeid = id;
  out.entry.attr = AttrOf(id);
  if (open != nullptr) out.open = *open;
  Reply(unique, 0, &out, open != nullptr ? sizeof out : sizeof out.entry);
}

void ReplyAttr(uint64_t unique, uint64_t id) {
  fuse_attr_out out = {};
  out.attr = AttrOf(id);
  Reply(unique, 0, &out, sizeof out);
}

void Init(uint64_t unique, const fuse_init_in& in) {
  fuse_init_out out = {};
  out.major = FUSE_KERNEL_VERSION;
  out.minor = FUSE_KERNEL_MINOR_VERSION;
  out.max_readahead = in.max_readahead;
  out.max_background = 16;
  out.congestion_threshold = 12;
  out.max_write = 128 * 1024;
  out.time_gran = 1;
  Reply(unique, 0, &out, sizeof out);
}

void Lookup(uint64_t unique, const char* name) {
  auto found = g_names.find(name);
  if (found == g_names.end()) return Reply(unique, ENOENT);
  ReplyEntry(unique, found->second);
}

void Create(uint64_t unique, const fuse_in_header& header, const fuse_create_in& in,
            const char* name) {
  if (g_names.count(name) != 0) return Reply(unique, EEXIST);
  const uint64_t id = g_nextNode++;
  Node& node = g_nodes[id];
  node.mode = S_IFREG | (in.mode & 07777 & ~in.umask);
  node.uid = header.uid;
  node.gid = header.gid;
  node.stalls = ++g_created == g_stallAt;
  g_names[name] = id;
  fuse_open_out open = {};
  open.fh = id;
  ReplyEntry(unique, id, &open);
}

void Write(uint64_t unique, uint64_t id, const fuse_write_in& in, const char* data) {
  Node& node = g_nodes[id];
  if (node.stalls) {
    if (!g_said) printf("stallfs: a write hangs\n");
    fflush(stdout);
    g_said = true;
    g_hanging.push_back(unique);
    return;  // answered when interrupted
  }
  if (node.data.size() < in.offset + in.size) node.data.resize(in.offset + in.size);
  memcpy(node.data.data() + in.offset, data, in.size);
  fuse_write_out out = {};
  out.size = in.size;
  Reply(unique, 0, &out, sizeof out);
}

void SetAttr(uint64_t unique, uint64_t id, const fuse_setattr_in& in) {
  if (id != 1) {
    Node& node = g_nodes[id];
    if (in.valid & FATTR_MODE) node.mode = S_IFREG | (in.mode & 07777);
    if (in.valid & FATTR_UID) node.uid = in.uid;
    if (in.valid & FATTR_GID) node.gid = in.gid;
    if (in.valid & FATTR_SIZE) node.data.resize(in.size);
  }
  ReplyAttr(unique, id);
}

void Unlink(uint64_t unique, const char* name) {
  auto found = g_names.find(name);
  if (found == g_names.end()) return Reply(unique, ENOENT);
  g_names.erase(found);
  Reply(unique, 0);
}

void Rename(uint64_t unique, const char* from, uint32_t flags) {
  const std::string to = from + strlen(from) + 1;
  auto found = g_names.find(from);
  if (found == g_names.end()) return Reply(unique, ENOENT);
  if ((flags & RENAME_NOREPLACE) != 0 && g_names.count(to) != 0) return Reply(unique, EEXIST);
  const uint64_t id = found->second;
  g_names.erase(found);
  g_names[to] = id;
  Reply(unique, 0);
}

// Only a hanging write is given up; any other request is answered already.
void Interrupt(uint64_t unique) {
  for (auto at = g_hanging.begin(); at != g_hanging.end(); ++at) {
    if (*at != unique) continue;
    g_hanging.erase(at);
    return Reply(unique, EINTR);
  }
}

// One request; false when the file system is gone.
bool Serve(std::vector<char>& buffer) {
  ssize_t got = read(g_fuse, buffer.data(), buffer.size());
  if (got < 0) return errno == EINTR || errno == ENOENT || errno == EAGAIN;
  const auto& header = *reinterpret_cast<const fuse_in_header*>(buffer.data());
  const char* body = buffer.data() + sizeof header;
  const uint64_t unique = header.unique;
  switch (header.opcode) {
    case FUSE_INIT: Init(unique, *reinterpret_cast<const fuse_init_in*>(body)); break;
    case FUSE_LOOKUP: Lookup(unique, body); break;
    case FUSE_GETATTR: ReplyAttr(unique, header.nodeid); break;
    case FUSE_SETATTR:
      SetAttr(unique, header.nodeid, *reinterpret_cast<const fuse_setattr_in*>(body));
      break;
    case FUSE_CREATE:
      Create(unique, header, *reinterpret_cast<const fuse_create_in*>(body),
             body + sizeof(fuse_create_in));
      break;
    case FUSE_OPEN:
    case FUSE_OPENDIR: {
      fuse_open_out open = {};
      open.fh = header.nodeid;
      Reply(unique, 0, &open, sizeof open);
      break;
    }
    case FUSE_WRITE:
      Write(unique, header.nodeid, *reinterpret_cast<const fuse_write_in*>(body),
            body + sizeof(fuse_write_in));
      break;
    case FUSE_UNLINK: Unlink(unique, body); break;
    case FUSE_RENAME: Rename(unique, body + sizeof(fuse_rename_in), 0); break;
    case FUSE_RENAME2: {
      const auto& in = *reinterpret_cast<const fuse_rename2_in*>(body);
      Rename(unique, body + sizeof in, in.flags);
      break;
    }
    case FUSE_FLUSH:
    case FUSE_RELEASE:
    case FUSE_RELEASEDIR:
    case FUSE_FSYNC: Reply(unique, 0); break;
    case FUSE_INTERRUPT: Interrupt(reinterpret_cast<const fuse_interrupt_in*>(body)->unique); break;
    case FUSE_FORGET:
    case FUSE_BATCH_FORGET: break;  // no answer is due
    case FUSE_DESTROY: return false;
    default: Reply(unique, ENOSYS); break;
  }
  return true;
}

bool Mount(const char* at) {
  if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    perror("stallfs: mount namespace");
    return false;
  }
  g_fuse = open("/dev/fuse", O_RDWR | O_CLOEXEC);
  char options[128];
  snprintf(options, sizeof options, "fd=%d,rootmode=40000,user_id=0,group_id=0", g_fuse);
  if (g_fuse < 0 || mount("stallfs", at, "fuse.stallfs", MS_NOSUID | MS_NODEV, options) != 0) {
    perror("stallfs: mount");
    return false;
  }
  return true;
}

// What the folder holds, into OUT.
void CopyOut(const std::string& out) {
  for (const auto& [name, id] : g_names) {
    FILE* file = fopen((out + "/" + name).c_str(), "wb");
    if (file == nullptr) continue;
    const std::vector<char>& data = g_nodes[id].data;
    if (!data.empty()) fwrite(data.data(), 1, data.size(), file);
    fclose(file);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: stallfs N OUT MOUNT COMMAND [ARGUMENT...]\n");
    return 2;
  }
  g_stallAt = atoi(argv[1]);
  if (!Mount(argv[3])) return 1;
  std::vector<char> buffer(256 * 1024 + 4096);
  // The server's own thread: the main one waits for the command.
  std::thread([&buffer] {
    while (Serve(buffer)) {
    }
  }).detach();
  // The command's own children (one that removes a file after it) are
  // waited for too.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (chdir(argv[3]) != 0) _exit(126);
    execvp(argv[4], argv + 4);
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return 1;
  while (wait(nullptr) > 0 || errno == EINTR) {
  }
  // The server's thread may be in the middle of a request: the copy waits
  // for nothing, as the command has ended and sends no more.
  CopyOut(argv[2]);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
