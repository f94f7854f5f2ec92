#include "detect_service/queues/reconcile.h"

#include <cstring>
#include <string>
#include <vector>

#include "detect_service/queues/online_state.h"
#include "detect_service/queues/queue_naming.h"
#include "detect_service/queues/queue_ops.h"
#include "detect_service/queues/queue_scan.h"
#include "detect_service/queues/service_settings.h"
#include "settings_store/settings_store.h"
#include "settings_store/trace.h"

namespace {

void Advance(RunProgress progress) {
  if (progress) progress();
}

// A rename the spooler refused because another queue held the name.
struct RefusedRename {
  std::string current;
  std::string target;
};

// False with the spooler's error when the rename is refused; a queue whose
// information does not fit the buffer keeps its name (error 0).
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

bool RenameByName(const std::string& current, const std::string& target) {
  HANDLE printer = OpenQueueForChange(current.c_str());
  if (printer == nullptr) return false;
  DWORD error = 0;
  bool renamed = RenameQueue(printer, target, &error);
  ClosePrinter(printer);
  return renamed;
}

// Queues of the list may hold each other's target names (two queues whose
// Positions were swapped): renames are retried once the holder has moved,
// and a cycle is broken by stepping one queue aside under a free name.
// Names held by other queues stay refused until a later run.
void CompleteRefusedRenames(std::vector<RefusedRename> pending) {
  for (size_t round = 0; !pending.empty() && round < 2 * kMaxQueues; ++round) {
    bool progress = false;
    for (auto it = pending.begin(); it != pending.end();) {
      if (RenameByName(it->current, it->target)) {
        it = pending.erase(it);
        progress = true;
      } else {
        ++it;
      }
    }
    if (progress || pending.empty()) continue;
    RefusedRename* blocked = nullptr;
    for (RefusedRename& r : pending)
      for (const RefusedRename& holder : pending)
        if (&holder != &r && holder.current == r.target) blocked = &r;
    if (blocked == nullptr) return;
    std::string aside = blocked->current + " ~";
    if (!RenameByName(blocked->current, aside)) return;
    blocked->current = aside;
  }
}

void NameQueue(const QueueEntry& entry, int k, int queueCount, AttachedPrinters& printers,
               std::vector<RefusedRename>& refused) {
  const char* current = entry.info->pPrinterName;
  WriteTrace("PrintName=%s\r\n", current);
  unsigned char data[kPrinterConfigSize];
  ReadAttachedConfig(printers, k, data);
  HANDLE printer = OpenQueueForChange(current);
  if (printer == nullptr) return;
  DWORD position = 0;
  if (ReadPosition(printer, &position) && position != static_cast<DWORD>(k + 1))
    WritePosition(printer, static_cast<DWORD>(k + 1));
  QueueNaming naming = NameForQueue(szPrinterName, queueCount, k, data[11]);
  TraceNaming(queueCount, data[11]);
  if (naming.setResolution) SetResolution(current, 306, printer);
  if (!naming.name.empty()) {
    SavePrinterData(naming.name.c_str(), data);
    DWORD error = 0;
    if (naming.name != current && !RenameQueue(printer, naming.name, &error) &&
        error == ERROR_PRINTER_ALREADY_EXISTS)
      refused.push_back({current, naming.name});
  }
  ClosePrinter(printer);
}

}  // namespace

void GetPrinterNum(RunProgress progress) {
  ReadServiceSettings();
  AttachedPrinters printers;
  ListAttachedPrinters(printers, progress);

  QueueInventory inventory;
  if (!inventory.Scan(szDriverName)) return;
  int j = static_cast<int>(inventory.queues.size());
  WriteTrace("idx=%d,dwprinternum=%d \r\n", j, printers.count);
  if (j < printers.enablePrinterNum) {
    for (int n = j + 1; n <= printers.enablePrinterNum; ++n) {
      AddPrinterQueue(n);
      Advance(progress);
    }
    if (!inventory.Scan(szDriverName)) return;
    j = static_cast<int>(inventory.queues.size());
  }

  SortByPosition(inventory.queues);
  for (int i = j - 1; i >= 1; --i) {
    if (i < printers.enablePrinterNum) continue;
    DeletePrinterQueue(inventory.queues[i].info->pPrinterName);
    --j;
    Advance(progress);
  }

  WriteTrace("修改打印机的名称 idx=%d\r\n", j);
  std::vector<RefusedRename> refused;
  for (int k = 0; k < j; ++k) {
    NameQueue(inventory.queues[k], k, j, printers, refused);
    Advance(progress);
  }
  CompleteRefusedRenames(refused);

  if (!inventory.Scan(szDriverName)) return;
  WriteTrace("枚举打印机 pcReturned=%d\r\n", static_cast<int>(inventory.returned));
  WriteTrace("对打印机更新状态idx=%d", static_cast<int>(inventory.queues.size()));
  for (const QueueEntry& entry : inventory.queues) {
    UpdateOnlineState(entry, printers.enablePrinterNum);
    Advance(progress);
  }
}
