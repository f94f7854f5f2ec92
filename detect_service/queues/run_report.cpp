#include "detect_service/queues/run_report.h"

#include "detect_service/queues/queue_naming.h"
#include "detect_service/usb/usb_devices.h"

namespace {

std::string DescribePrinter(size_t index, const PrinterSeen& printer) {
  std::string text = "printer " + std::to_string(index + 1) + ": ";
  if (printer.noAnswer)
    text += "no answer in " + std::to_string(kConfigReadTimeoutMs) + " ms, cut off and taken as an all-zero block, ";
  text += "byte 11 = " + std::to_string(printer.resolutionCode);
  return text + (IsValidResolutionCode(static_cast<unsigned char>(printer.resolutionCode)) ? ", valid" : ", not valid");
}

}  // namespace

std::string DescribeRun(const RunReport& report) {
  std::string text = "Run: " + std::to_string(report.printers.size()) + " printers attached, " +
                     std::to_string(report.validPrinters) + " valid";
  if (!report.printers.empty()) {
    text += " (";
    for (size_t i = 0; i < report.printers.size(); ++i)
      text += (i ? "; " : "") + DescribePrinter(i, report.printers[i]);
    text += ")";
  }
  if (!report.stoppedBecause.empty()) return text + "; stopped: " + report.stoppedBecause + ".";
  return text + "; queues of the driver: " + std::to_string(report.queuesBefore) + " before, " +
         std::to_string(report.added) + " added, " + std::to_string(report.deleted) + " deleted, " +
         std::to_string(report.renamed) + " renamed, " + std::to_string(report.markedOffline) +
         " marked offline, " + std::to_string(report.broughtOnline) + " brought online, " +
         std::to_string(report.queuesAfter) + " after.";
}
