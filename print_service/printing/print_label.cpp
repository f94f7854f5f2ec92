#include "print_service/printing/print_label.h"

#include <string>

#include "platform/win32.h"
#include "print_service/printing/copies_plan.h"
#include "print_service/printing/image.h"
#include "print_service/printing/image_measure.h"
#include "print_service/printing/log_line.h"
#include "print_service/printing/paper_size.h"
#include "print_service/printing/print_handles.h"
#include "print_service/printing/queue_name.h"

namespace orvi {

namespace {

std::string ErrorCode() { return std::to_string(static_cast<unsigned long>(GetLastError())); }

std::string PixelsText(long long width, long long height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

void LogDeviceCaps(HDC dc) {
  LogLine("打印机分辨率: " + std::to_string(GetDeviceCaps(dc, LOGPIXELSX)) + "x" +
          std::to_string(GetDeviceCaps(dc, LOGPIXELSY)) + " DPI");
  LogLine("打印机物理分辨率: " + std::to_string(GetDeviceCaps(dc, PHYSICALWIDTH)) + "x" +
          std::to_string(GetDeviceCaps(dc, PHYSICALHEIGHT)) + " pixels");
}

// The picture's size, measured from its header; no value after one log
// line.
std::optional<ImageSize> MeasureLabelImage(const std::string& picture) {
  std::optional<ImageSize> size = MeasureImage(picture);
  if (!size) LogLine("Could not load the image tempOV.JPG; nothing printed.");
  return size;
}

// The largest paper the queue's driver takes, as DC_MAXEXTENT reports it;
// 0 when it reports none. The port is not needed to ask the driver.
DWORD DriverMaxExtent(const std::wstring& queue, const DEVMODEW& devmode) {
  const int extent = DeviceCapabilitiesW(queue.c_str(), nullptr, DC_MAXEXTENT, nullptr, &devmode);
  return extent > 0 ? static_cast<DWORD>(extent) : 0;
}

// The copies of one page the driver makes itself, as DC_COPIES reports it;
// 0 when it reports none.
int DriverMaxCopies(const std::wstring& queue, const DEVMODEW& devmode) {
  const int copies = DeviceCapabilitiesW(queue.c_str(), nullptr, DC_COPIES, nullptr, &devmode);
  return copies > 0 ? copies : 0;
}

// How the job makes its copies of a picture of that size; no value, after
// one log line, when they are over the budget.
std::optional<CopiesPlan> LabelCopies(int copies, int driverMaxCopies, long long width, long long height) {
  const std::optional<CopiesPlan> plan = PlanCopies(copies, driverMaxCopies, width * height);
  if (!plan)
    LogLine(std::to_string(copies) + " copies of " + PixelsText(width, height) + " are over " +
            std::to_string(kCopiesPixelBudget) + " pixels for a driver that does not make copies; nothing printed.");
  return plan;
}

// The label page for a picture, when the device mode can hold it and the
// driver's paper can take it; no value, with the reason set, after one log
// line. A page under a tenth of a millimetre is not "too large": a page
// told so would make the picture smaller still.
std::optional<PaperSize> LabelPage(const DEVMODEW& devmode, DWORD maxExtent, long long width,
                                   long long height, PrintRefusal& refusal) {
  const PaperSize paper = LabelPaperSize(devmode.dmPrintQuality, width, height);
  if (paper.length < 1 || paper.width < 1) {
    LogLine("Image of " + PixelsText(width, height) +
            " is under a tenth of a millimetre; nothing printed.");
    refusal = PrintRefusal::LabelTooSmall;
    return std::nullopt;
  }
  if (!FitsDevMode(paper) || !FitsMaxExtent(paper, maxExtent)) {
    LogLine("Image of " + PixelsText(width, height) + " has no paper size; nothing printed.");
    refusal = PrintRefusal::LabelTooLarge;
    return std::nullopt;
  }
  return paper;
}

// What the driver is told about the job: the queue's paper and copies.
struct DriverLimits {
  DWORD maxExtent = 0;      // DC_MAXEXTENT; 0 when it reports none
  int maxCopies = 0;        // DC_COPIES; 0 when it reports none
};

// The page and the copies of a picture of that size; a refusal, after one
// log line, when either cannot be had.
std::optional<PrintRefusal> PlanLabel(const DEVMODEW& devmode, const DriverLimits& driver, int copies,
                                      long long width, long long height, PaperSize& paper, CopiesPlan& plan) {
  PrintRefusal refusal{};
  const std::optional<PaperSize> page = LabelPage(devmode, driver.maxExtent, width, height, refusal);
  if (!page) return refusal;
  const std::optional<CopiesPlan> made = LabelCopies(copies, driver.maxCopies, width, height);
  if (!made) return PrintRefusal::TooManyCopies;
  paper = *page;
  plan = *made;
  return std::nullopt;
}

// One page with the picture; false, with the document aborted, when the
// driver refused it.
bool PrintOnePage(HDC dc, const CImage& img) {
  if (StartPage(dc) < 0) {
    LogPrintf("StartPage 错误\n");
    AbortDoc(dc);
    return false;
  }
  const RECT rcImage{0, 0, img.GetWidth(), img.GetHeight()};
  if (!img.Draw(dc, rcImage)) {
    LogLine("The printer refused the picture: " + ErrorCode() + "; the job is aborted.");
    AbortDoc(dc);
    return false;
  }
  LogPrintf("1--位图大小：%d x %d\n", img.GetWidth(), img.GetHeight());
  if (EndPage(dc) <= 0) {
    LogLine("EndPage failed: " + ErrorCode() + "; the job is aborted.");
    AbortDoc(dc);
    return false;
  }
  return true;
}

// Starts the document, prints `pages` pages of the picture and ends it;
// false when the spooler or the driver refused any step (the document is
// then aborted). Copies are pages of one job, so the spooler holds one job.
bool PrintPages(HDC dc, const CImage& img, int pages) {
  DOCINFOW doc_info{};
  doc_info.cbSize = sizeof(DOCINFOW);
  doc_info.lpszDocName = L"orvi label";
  const int jobId = StartDocW(dc, &doc_info);
  const DWORD startDocError = GetLastError();
  if (jobId <= 0)
    LogLine("StartDoc 错误，错误代码：" + std::to_string(static_cast<unsigned long>(startDocError)) +
            " | work id:" + std::to_string(jobId));
  LogLine("作业编号：" + std::to_string(jobId));
  if (jobId <= 0) return false;  // no document: nothing to draw on
  for (int page = 0; page < pages; ++page)
    if (!PrintOnePage(dc, img)) return false;
  if (EndDoc(dc) <= 0) {
    LogLine("EndDoc failed: " + ErrorCode());
    return false;
  }
  LogPrintf("打印顺利完成了. o(∩_∩)o \n");
  return true;
}

}  // namespace

std::optional<PrintRefusal> PrintLabelImage(std::string printName, std::string picture, int copies,
                                            const std::function<bool()>& clientWaiting) {
  if (printName.empty()) printName = "ORVI";

  const std::optional<ImageSize> size = MeasureLabelImage(picture);
  if (!size) return PrintRefusal::UnreadableImage;
  if (!WithinPixelBudget(*size)) {
    LogLine("Image of " + PixelsText(size->width, size->height) + " is over the limit of " +
            std::to_string(kMaxImagePixels) + " pixels; nothing printed.");
    return PrintRefusal::ImageTooLarge;
  }

  PrinterHandle hPrinter;
  OpenedQueueName queue;
  if (!OpenNamedQueue(printName, hPrinter, queue)) {
    LogLine("无法打开打印机: " + ErrorCode());
    return PrintRefusal::OpenPrinterFailed;
  }

  const LONG devModeSize = DocumentPropertiesW(nullptr, hPrinter.get(), queue.wide.data(), nullptr, nullptr, 0);
  if (devModeSize <= 0) {
    LogLine("Could not read the printer's device mode: size " + std::to_string(devModeSize));
    return PrintRefusal::PrinterSettingsFailed;
  }
  // Never smaller than the public fields the job reads and writes.
  const SIZE_T blockSize = devModeSize < static_cast<LONG>(sizeof(DEVMODEW))
                               ? sizeof(DEVMODEW)
                               : static_cast<SIZE_T>(devModeSize);
  GlobalBlock block(blockSize);
  auto* devmode = static_cast<DEVMODEW*>(block.Lock());
  if (devmode == nullptr ||
      DocumentPropertiesW(nullptr, hPrinter.get(), queue.wide.data(), devmode, nullptr, DM_OUT_BUFFER) < 0) {
    LogLine("Could not read the printer's device mode: " + ErrorCode());
    return PrintRefusal::PrinterSettingsFailed;
  }

  DeviceContext dc(CreateDCW(nullptr, queue.wide.c_str(), nullptr, devmode));
  if (dc.get() == nullptr) {
    LogLine("Could not create printer DC: " + ErrorCode());
    return PrintRefusal::CreateDcFailed;
  }
  LogDeviceCaps(dc.get());

  DriverLimits driver;
  driver.maxExtent = DriverMaxExtent(queue.wide, *devmode);
  driver.maxCopies = copies > 1 ? DriverMaxCopies(queue.wide, *devmode) : 0;
  PaperSize paper;
  CopiesPlan plan;
  if (auto refusal = PlanLabel(*devmode, driver, copies, size->width, size->height, paper, plan)) return refusal;
  CImage img;
  if (!img.Load(picture)) {
    LogLine("Could not load the image tempOV.JPG; nothing printed.");
    return PrintRefusal::UnreadableImage;
  }
  std::string().swap(picture);
  // The decoder has the last word on the size: its page and copies are
  // planned again.
  if (auto refusal = PlanLabel(*devmode, driver, copies, img.GetWidth(), img.GetHeight(), paper, plan))
    return refusal;

  ApplyLabelPage(*devmode, paper);
  ApplyCopies(*devmode, plan);
  LogPrintf("%d  %d", paper.length, paper.width);
  ResetDCW(dc.get(), devmode);
  const WORD printQuality = static_cast<WORD>(devmode->dmPrintQuality);
  block.Unlock();
  LogLine("打印质量设置1: " + std::to_string(printQuality));

  // A client that has gone would be told nothing of its label and send it
  // again: its job does not start.
  if (!clientWaiting()) {
    LogLine("The client closed its connection before its job started; nothing printed.");
    return PrintRefusal::ClientGone;
  }
  if (!PrintPages(dc.get(), img, plan.pages)) return PrintRefusal::SpoolerRefused;
  LogLine("打印质量设置2: " + std::to_string(printQuality));
  return std::nullopt;
}

}  // namespace orvi
