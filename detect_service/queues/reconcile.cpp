#include "detect_service/queues/reconcile.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "detect_service/queues/installed_driver.h"
#include "detect_service/queues/online_state.h"
#include "detect_service/queues/queue_naming.h"
#include "detect_service/queues/queue_ops.h"
#include "detect_service/queues/queue_rename.h"
#include "detect_service/queues/queue_scan.h"
#include "detect_service/queues/queue_settings_files.h"
#include "detect_service/queues/run_report.h"
#include "detect_service/queues/service_settings.h"
#include "settings_store/settings_store.h"
#include "settings_store/trace.h"

namespace {

void Advance(RunProgress progress) {
  if (progress) progress();
}

// Names, paths and the driver all come from the installation values; a run
// with values it cannot use would make queues it can never name or record.
bool InstallationUsable(RunReport& report) {
  char dataDirectory[orvi::kPathBufferSize];
  const bool located = LocateDataDirectory(dataDirectory, orvi::kWriterTraces);
  const char* problem =
      ServiceSettingsProblem(szPrinterName, szDriverName, szPrinterPort, located ? dataDirectory : nullptr);
  if (problem == nullptr) return true;
  WriteTrace("*** %s: no queue is added, renamed or deleted\r\n", problem);
  report.stoppedBecause = std::string(problem) + ": no queue is added, renamed or deleted";
  return false;
}

void ReportPrinters(const AttachedPrinters& printers, RunReport& report) {
  for (int i = 0; i < printers.count && i < kDevicePathEntries; ++i)
    report.printers.push_back({printers.resolutionCode[i], printers.noAnswer[i]});
  report.validPrinters = printers.enablePrinterNum;
}

bool ScanQueues(QueueInventory& inventory, RunReport& report) {
  if (inventory.Scan(szDriverName)) return true;
  report.stoppedBecause = "the driver's queues could not be listed";
  return false;
}

// Renumbers list entry k, writes its resolution and renames it; its
// settings are saved once every rename of the run is done. Empty when the
// queue does not open.
std::optional<NamedQueue> NameQueue(const QueueEntry& entry, int k, int queueCount, AttachedPrinters& printers) {
  const std::string current = entry.info->pPrinterName;
  WriteTrace("PrintName=%s\r\n", current.c_str());
  unsigned char data[kPrinterConfigSize];
  ReadAttachedConfig(printers, k, data);
  HANDLE printer = OpenQueueForChange(current.c_str());
  if (printer == nullptr) return std::nullopt;
  DWORD position = 0;
  if (ReadPosition(printer, &position) && position != static_cast<DWORD>(k + 1))
    WritePosition(printer, static_cast<DWORD>(k + 1));
  const QueueNaming naming = NameForQueue(szPrinterName, queueCount, k, data[11]);
  TraceNaming(queueCount, data[11]);
  if (naming.setResolution) SetResolution(current.c_str(), 306, printer);
  NamedQueue named{current, current, naming.name, {}, false};
  std::copy(std::begin(data), std::end(data), named.block.begin());
  DWORD error = 0;
  if (naming.name != current) {
    if (RenameQueue(printer, naming.name, &error))
      named.name = naming.name;
    else
      named.waitsForHolder = error == ERROR_PRINTER_ALREADY_EXISTS;
  }
  ClosePrinter(printer);
  return named;
}

// The settings go under the name each queue has now, which is the one the
// print service will look them up by: a queue whose rename was refused
// keeps its own name, and the queue that holds the wanted name keeps its
// own settings.
void SaveSettings(const std::vector<NamedQueue>& named) {
  for (const NamedQueue& q : named) {
    if (q.name != q.target)
      WriteTrace("%s keeps its name (not %s); its settings are saved under it\r\n", q.name.c_str(),
                 q.target.c_str());
    SavePrinterData(q.name.c_str(), q.block.data());
  }
}

// The run itself; `report` gathers what it found and did.
void Reconcile(RunProgress progress, RunReport& report) {
  ReadServiceSettings();
  if (!InstallationUsable(report)) return;
  const std::string missingDriver = MissingDriverProblem("DriverName", szDriverName);
  if (!missingDriver.empty())
    WriteTrace("*** %s: no queue can be added until it is installed\r\n", missingDriver.c_str());
  AttachedPrinters printers;
  ListAttachedPrinters(printers, progress);
  ReportPrinters(printers, report);

  QueueInventory inventory;
  if (!ScanQueues(inventory, report)) return;
  int j = static_cast<int>(inventory.queues.size());
  report.queuesBefore = j;
  WriteTrace("idx=%d,dwprinternum=%d \r\n", j, printers.count);
  if (j < printers.enablePrinterNum) {
    for (int n = j + 1; n <= printers.enablePrinterNum; ++n) {
      AddPrinterQueue(n);
      Advance(progress);
    }
    if (!ScanQueues(inventory, report)) return;
    report.added = static_cast<int>(inventory.queues.size()) - j;
    j = static_cast<int>(inventory.queues.size());
  }

  SortByPosition(inventory.queues);
  for (int i = j - 1; i >= 1; --i) {
    if (i < printers.enablePrinterNum) continue;
    if (DeletePrinterQueue(inventory.queues[i].info->pPrinterName))
      RemoveQueueSettings(inventory.queues[i].info->pPrinterName);
    --j;
    Advance(progress);
  }

  WriteTrace("修改打印机的名称 idx=%d\r\n", j);
  std::vector<NamedQueue> named;
  std::vector<std::string> namesBefore;
  for (int k = 0; k < j; ++k) {
    const std::string nameBefore = inventory.queues[k].info->pPrinterName;
    if (auto q = NameQueue(inventory.queues[k], k, j, printers)) {
      named.push_back(*q);
      namesBefore.push_back(nameBefore);
    }
    Advance(progress);
  }
  CompleteRefusedRenames(named);
  MoveRenamedQueuesSettings(named);
  SaveSettings(named);
  for (size_t k = 0; k < named.size(); ++k) report.renamed += named[k].name != namesBefore[k] ? 1 : 0;

  const int queuesBeforeDeletes = static_cast<int>(inventory.queues.size());
  if (!ScanQueues(inventory, report)) return;
  report.queuesAfter = static_cast<int>(inventory.queues.size());
  report.deleted = std::max(0, queuesBeforeDeletes - report.queuesAfter);
  WriteTrace("枚举打印机 pcReturned=%d\r\n", static_cast<int>(inventory.returned));
  WriteTrace("对打印机更新状态idx=%d", static_cast<int>(inventory.queues.size()));
  for (const QueueEntry& entry : inventory.queues) {
    const OnlineChange change = UpdateOnlineState(entry, printers.enablePrinterNum);
    report.markedOffline += change == OnlineChange::MarkedOffline ? 1 : 0;
    report.broughtOnline += change == OnlineChange::BroughtOnline ? 1 : 0;
    Advance(progress);
  }
}

}  // namespace

void GetPrinterNum(RunProgress progress) {
  orvi::LogToTraceFile("Run begins: the attached printers and the driver's queues are compared.");
  RunReport report;
  Reconcile(progress, report);
  orvi::LogToTraceFile(DescribeRun(report));
}
