// Named mutexes across processes: each name is a lock file in a folder of
// the session, share-locked (flock) by every process that holds a handle of
// it. A process that can lock it exclusively is the first: the name did
// not exist.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "standin/control.h"
#include "standin/control_text.h"
#include "standin/kernel.h"

namespace {

struct Name {
  int fd = -1;      // the lock file, share-locked while this process holds the name
  int handles = 0;  // handles of this process on the name
};

struct Mutexes {
  std::mutex mutex;
  std::map<std::string, Name> names;
  std::map<HANDLE, std::string> handles;  // empty name: an unnamed mutex
};

Mutexes& mutexes() {
  static auto* m = new Mutexes;
  return *m;
}

std::filesystem::path SessionFolder() {
  const char* session = std::getenv("STANDIN_SESSION");
  const std::string id = session && *session ? session : std::to_string(getuid());
  return std::filesystem::temp_directory_path() / ("standin-session-" + id);
}

// The lock file of a name: its characters kept where a file name can hold
// them.
std::filesystem::path LockFile(const std::string& name) {
  std::string file;
  for (unsigned char c : name) file += (std::isalnum(c) || c == '.' || c == '-' || c == '_') ? char(c) : '_';
  return SessionFolder() / (file + ".lock");
}

void CloseMutex(HANDLE h) {
  Mutexes& m = mutexes();
  std::lock_guard<std::mutex> lock(m.mutex);
  auto it = m.handles.find(h);
  if (it == m.handles.end()) return;
  const std::string name = it->second;
  m.handles.erase(it);
  auto n = m.names.find(name);
  if (n == m.names.end() || --n->second.handles > 0) return;
  if (n->second.fd >= 0) close(n->second.fd);  // releases the lock
  m.names.erase(n);
}

void ResetMutexes() {
  Mutexes& m = mutexes();
  std::lock_guard<std::mutex> lock(m.mutex);
  for (auto& [name, n] : m.names)
    if (n.fd >= 0) close(n.fd);
  m.names.clear();
  m.handles.clear();
}

const bool registered = standin::RegisterCloser(standin::HandleKind::Mutex, &CloseMutex) &&
                        standin::RegisterResetHook(&ResetMutexes);

}  // namespace

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL, LPCWSTR lpName) {
  STANDIN_ENTER("CreateMutexW", nullptr);
  const std::string name = lpName ? standin::WideToAnsi(lpName) : std::string();
  Mutexes& m = mutexes();
  std::lock_guard<std::mutex> lock(m.mutex);
  bool existed = false;
  if (!name.empty()) {
    Name& n = m.names[name];
    if (n.handles == 0) {
      std::error_code ec;
      std::filesystem::create_directories(SessionFolder(), ec);
      n.fd = open(LockFile(name).c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
      if (n.fd < 0) {
        m.names.erase(name);
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
      }
      existed = flock(n.fd, LOCK_EX | LOCK_NB) != 0;  // another process holds the name
      flock(n.fd, LOCK_SH);
    } else {
      existed = true;
    }
    ++n.handles;
  }
  HANDLE h = standin::OpenHandle(standin::HandleKind::Mutex);
  m.handles[h] = name;
  SetLastError(existed ? ERROR_ALREADY_EXISTS : NO_ERROR);
  return h;
}
