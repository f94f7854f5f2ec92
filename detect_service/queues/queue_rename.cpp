#include "detect_service/queues/queue_rename.h"

#include "detect_service/queues/queue_ops.h"
#include "detect_service/queues/queue_scan.h"
#include "settings_store/trace.h"

namespace {

bool RenameByName(const std::string& current, const std::string& target) {
  HANDLE printer = OpenQueueForChange(current.c_str());
  if (printer == nullptr) return false;
  DWORD error = 0;
  bool renamed = RenameQueue(printer, target, &error);
  ClosePrinter(printer);
  return renamed;
}

}  // namespace

bool RenameQueue(HANDLE printer, const std::string& target, DWORD* error) {
  *error = 0;
  std::vector<BYTE> buffer(kInfoBufferSize);
  DWORD needed = 0;
  if (!GetPrinterA(printer, 2, buffer.data(), kInfoBufferSize, &needed)) return false;
  auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
  info->pPrinterName = const_cast<LPSTR>(target.c_str());
  info->pShareName = const_cast<LPSTR>(target.c_str());
  if (SetPrinterA(printer, 2, buffer.data(), 0)) return true;
  *error = GetLastError();
  WriteTrace("SetPrinter Level=2 Error=%d\r\n", static_cast<int>(*error));
  return false;
}

// Names held by queues outside the list stay refused until a later run.
void CompleteRefusedRenames(std::vector<NamedQueue>& queues) {
  std::vector<NamedQueue*> pending;
  for (NamedQueue& q : queues)
    if (q.waitsForHolder) pending.push_back(&q);
  for (size_t round = 0; !pending.empty() && round < 2 * kMaxQueues; ++round) {
    bool progress = false;
    for (auto it = pending.begin(); it != pending.end();) {
      if (RenameByName((*it)->name, (*it)->target)) {
        (*it)->name = (*it)->target;
        it = pending.erase(it);
        progress = true;
      } else {
        ++it;
      }
    }
    if (progress || pending.empty()) continue;
    NamedQueue* blocked = nullptr;
    for (NamedQueue* r : pending)
      for (const NamedQueue* holder : pending)
        if (holder != r && holder->name == r->target) blocked = r;
    if (blocked == nullptr) return;
    const std::string aside = blocked->name + " ~";
    if (!RenameByName(blocked->name, aside)) return;
    blocked->name = aside;
  }
}
