#include "print_service/printing/printer_status.h"

#include <vector>

#include "print_service/printing/print_handles.h"
#include "print_service/printing/printer_info.h"
#include "print_service/printing/queue_name.h"

namespace orvi {

namespace {

struct StatusWord {
  DWORD bit;
  const char* word;
};

// The words pages test for; they stay as they are.
const StatusWord kStatusWords[] = {
    {PRINTER_STATUS_PAUSED, "paused"},
    {PRINTER_STATUS_ERROR, "error"},
    {PRINTER_STATUS_PENDING_DELETION, "pending-deletion"},
    {PRINTER_STATUS_PAPER_JAM, "paper-jam"},
    {PRINTER_STATUS_PAPER_OUT, "paper-out"},
    {PRINTER_STATUS_MANUAL_FEED, "manual-feed"},
    {PRINTER_STATUS_PAPER_PROBLEM, "paper-problem"},
    {PRINTER_STATUS_OFFLINE, "offline"},
    {PRINTER_STATUS_IO_ACTIVE, "io-active"},
    {PRINTER_STATUS_BUSY, "busy"},
    {PRINTER_STATUS_PRINTING, "printing"},
    {PRINTER_STATUS_OUTPUT_BIN_FULL, "output-bin-full"},
    {PRINTER_STATUS_NOT_AVAILABLE, "not-available"},
    {PRINTER_STATUS_WAITING, "waiting"},
    {PRINTER_STATUS_PROCESSING, "processing"},
    {PRINTER_STATUS_INITIALIZING, "initializing"},
    {PRINTER_STATUS_WARMING_UP, "warming-up"},
    {PRINTER_STATUS_TONER_LOW, "toner-low"},
    {PRINTER_STATUS_NO_TONER, "no-toner"},
    {PRINTER_STATUS_PAGE_PUNT, "page-punt"},
    {PRINTER_STATUS_USER_INTERVENTION, "user-intervention"},
    {PRINTER_STATUS_OUT_OF_MEMORY, "out-of-memory"},
    {PRINTER_STATUS_DOOR_OPEN, "door-open"},
    {PRINTER_STATUS_SERVER_UNKNOWN, "server-unknown"},
    {PRINTER_STATUS_POWER_SAVE, "power-save"},
};

}  // namespace

PrinterStatus DescribePrinterStatus(DWORD status, DWORD attributes, DWORD jobs) {
  PrinterStatus described;
  for (const StatusWord& s : kStatusWords)
    if (status & s.bit) described.states.push_back(s.word);
  const bool workOffline = (attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) != 0;
  if (workOffline) described.states.push_back("work-offline");
  described.online = !workOffline && !(status & PRINTER_STATUS_OFFLINE);
  described.paused = (status & PRINTER_STATUS_PAUSED) != 0;
  described.jobs = jobs;
  return described;
}

StatusOutcome GetPrinterStatus(const std::string& name) {
  PrinterHandle printer;
  OpenedQueueName queue;
  if (!OpenNamedQueue(name, printer, queue)) return StatusFailure::OpenPrinterFailed;
  std::vector<BYTE> buffer;
  if (!ReadPrinterInfo2(printer.get(), buffer)) return StatusFailure::StatusUnavailable;
  const PRINTER_INFO_2W& info = PrinterInfo2Of(buffer);
  return DescribePrinterStatus(info.Status, info.Attributes, info.cJobs);
}

}  // namespace orvi
