#include "detect_service/queues/queue_settings_files.h"

#include <string>

#include "platform/win32.h"
#include "settings_store/settings_store.h"
#include "settings_store/trace.h"

namespace {

constexpr orvi::QueueFile kKinds[] = {orvi::QueueFile::Settings, orvi::QueueFile::Config};

// Files wait under a name no queue can have (printer names hold no ","),
// so that one queue can take the name another queue of the run gave up.
std::string ParkingName(size_t k) { return "~moving," + std::to_string(k); }

bool FormPath(const char* directory, const std::string& name, orvi::QueueFile kind,
              char (&path)[orvi::kPathBufferSize]) {
  return orvi::FormQueueFilePath(directory, name.c_str(), kind, path) == orvi::QueueFilePath::Formed;
}

// A queue that had no settings files yet has nothing to move.
bool MoveSettingsFile(const char* from, const char* to) {
  if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING)) return true;
  const DWORD error = GetLastError();
  if (error != ERROR_FILE_NOT_FOUND)
    WriteTrace("MoveFileEx %s to %s Error=%d\r\n", from, to, static_cast<int>(error));
  return false;
}

void DeleteSettingsFile(const char* path) {
  if (DeleteFileA(path)) return;
  const DWORD error = GetLastError();
  if (error != ERROR_FILE_NOT_FOUND) WriteTrace("DeleteFile %s Error=%d\r\n", path, static_cast<int>(error));
}

}  // namespace

void MoveRenamedQueuesSettings(const std::vector<NamedQueue>& queues) {
  std::vector<const NamedQueue*> renamed;
  for (const NamedQueue& q : queues)
    if (q.original != q.name) renamed.push_back(&q);
  if (renamed.empty()) return;
  char directory[orvi::kPathBufferSize];
  if (!LocateDataDirectory(directory, orvi::kWriterTraces)) return;

  char from[orvi::kPathBufferSize];
  char parked[orvi::kPathBufferSize];
  char to[orvi::kPathBufferSize];
  for (size_t k = 0; k < renamed.size(); ++k)
    for (orvi::QueueFile kind : kKinds)
      if (FormPath(directory, renamed[k]->original, kind, from) && FormPath(directory, ParkingName(k), kind, parked))
        MoveSettingsFile(from, parked);
  for (size_t k = 0; k < renamed.size(); ++k) {
    WriteTrace("%s is now %s: its settings files follow it\r\n", renamed[k]->original.c_str(),
               renamed[k]->name.c_str());
    for (orvi::QueueFile kind : kKinds) {
      if (!FormPath(directory, ParkingName(k), kind, parked)) continue;
      // Not placed (no file, or the name makes no path): nothing may stay parked.
      if (!FormPath(directory, renamed[k]->name, kind, to) || !MoveSettingsFile(parked, to))
        DeleteSettingsFile(parked);
    }
  }
}

void RemoveQueueSettings(const char* name) {
  char directory[orvi::kPathBufferSize];
  if (!LocateDataDirectory(directory, orvi::kWriterTraces)) return;
  char path[orvi::kPathBufferSize];
  for (orvi::QueueFile kind : kKinds)
    if (FormPath(directory, name, kind, path)) DeleteSettingsFile(path);
}
