#include "print_service/printing/printer_capabilities.h"

#include <algorithm>

#include "print_service/printing/default_devmode.h"
#include "print_service/printing/label_driver.h"
#include "print_service/printing/narrow_name.h"
#include "print_service/printing/paper_size.h"
#include "print_service/printing/print_handles.h"
#include "print_service/printing/printer_info.h"
#include "print_service/printing/queue_name.h"

namespace orvi {
namespace {

// DC_PAPERNAMES gives each name in 64 characters.
constexpr size_t kPaperNameChars = 64;

// What the driver reports of a queue, asked with the queue's own port and
// default device mode.
class DriverQuery {
 public:
  DriverQuery(const std::wstring& queue, LPCWSTR port, const DEVMODEW& devmode)
      : queue_(queue), port_(port), devmode_(devmode) {}

  int Ask(WORD capability, void* output = nullptr) const {
    return DeviceCapabilitiesW(queue_.c_str(), port_, capability, static_cast<LPWSTR>(output), &devmode_);
  }

  // The papers the driver offers; none when its three lists do not agree.
  std::vector<ListedPaper> Papers() const {
    const int count = Ask(DC_PAPERS);
    if (count <= 0) return {};
    std::vector<WORD> ids(count);
    std::vector<POINT> sizes(count);
    std::vector<WCHAR> names(count * kPaperNameChars, 0);
    if (Ask(DC_PAPERS, ids.data()) != count || Ask(DC_PAPERSIZE, sizes.data()) != count ||
        Ask(DC_PAPERNAMES, names.data()) != count)
      return {};
    std::vector<ListedPaper> papers(count);
    for (int i = 0; i < count; ++i) {
      // A name that fills its 64 characters has no terminator of its own.
      const WCHAR* name = &names[i * kPaperNameChars];
      const std::wstring text(name, std::find(name, name + kPaperNameChars, WCHAR{0}));
      papers[i] = {ids[i], {NarrowName(text.c_str()), {sizes[i].x, sizes[i].y}}};
    }
    return papers;
  }

 private:
  const std::wstring& queue_;
  LPCWSTR port_;
  const DEVMODEW& devmode_;
};

int DotsToTenths(int dots, int dpi) { return dpi > 0 ? (dots * 254 + dpi / 2) / dpi : 0; }

bool IsLandscape(const DEVMODEW& devmode) {
  return (devmode.dmFields & DM_ORIENTATION) && devmode.dmOrientation == DMORIENT_LANDSCAPE;
}

// The dots, the printable part and the page of the default device mode.
void ReadInformationContext(HDC ic, const DEVMODEW& devmode, PrinterCapabilities& caps, PaperExtent& physical) {
  caps.xDpi = GetDeviceCaps(ic, LOGPIXELSX);
  caps.yDpi = GetDeviceCaps(ic, LOGPIXELSY);
  caps.printable = {GetDeviceCaps(ic, PHYSICALOFFSETX), GetDeviceCaps(ic, PHYSICALOFFSETY),
                    GetDeviceCaps(ic, HORZRES), GetDeviceCaps(ic, VERTRES)};
  physical = {DotsToTenths(GetDeviceCaps(ic, PHYSICALWIDTH), caps.xDpi),
              DotsToTenths(GetDeviceCaps(ic, PHYSICALHEIGHT), caps.yDpi)};
  if (IsLandscape(devmode)) std::swap(physical.width, physical.length);
}

void ReadDriver(const DriverQuery& driver, PrinterCapabilities& caps, std::vector<ListedPaper>& listed) {
  const int rotation = driver.Ask(DC_ORIENTATION);
  if (rotation >= 0) caps.landscapeRotation = rotation;
  caps.maxPaper = UnpackExtent(driver.Ask(DC_MAXEXTENT));
  caps.minPaper = UnpackExtent(driver.Ask(DC_MINEXTENT));
  listed = driver.Papers();
  for (const ListedPaper& entry : listed) caps.papers.push_back(entry.paper);
}

}  // namespace

std::optional<PaperExtent> UnpackExtent(int packed) {
  if (packed <= 0) return std::nullopt;
  const DWORD bits = static_cast<DWORD>(packed);
  const PaperExtent extent{LOWORD(bits), HIWORD(bits)};
  if (extent.width == 0 || extent.length == 0) return std::nullopt;
  return extent;
}

Paper DefaultPaper(const DEVMODEW& devmode, const std::vector<ListedPaper>& listed, const PaperExtent& physical) {
  if ((devmode.dmFields & DM_PAPERSIZE) && devmode.dmPaperSize != 0) {
    const WORD id = static_cast<WORD>(devmode.dmPaperSize);
    for (const ListedPaper& entry : listed)
      if (entry.id == id) return entry.paper;
  }
  const bool custom = (devmode.dmFields & DM_PAPERWIDTH) && (devmode.dmFields & DM_PAPERLENGTH) &&
                      devmode.dmPaperWidth > 0 && devmode.dmPaperLength > 0;
  if (custom) return {"", {devmode.dmPaperWidth, devmode.dmPaperLength}};
  return {"", physical};
}

CapabilitiesOutcome GetPrinterCapabilities(const std::string& name) {
  PrinterHandle printer;
  OpenedQueueName queue;
  if (!OpenNamedQueue(name, printer, queue)) return CapabilitiesFailure::OpenPrinterFailed;
  std::vector<BYTE> record;
  if (!ReadPrinterInfo2(printer.get(), record)) return CapabilitiesFailure::PrinterSettingsFailed;
  DevModeBlock devmode(printer.get(), queue.wide.data());
  if (devmode.get() == nullptr) return CapabilitiesFailure::PrinterSettingsFailed;
  DeviceContext ic(CreateICW(nullptr, queue.wide.c_str(), nullptr, devmode.get()));
  if (ic.get() == nullptr) return CapabilitiesFailure::CreateDcFailed;

  const PRINTER_INFO_2W& info = PrinterInfo2Of(record);
  PrinterCapabilities caps;
  caps.driver = NarrowName(info.pDriverName);
  caps.labelPrinter = IsLabelPrinter(ReadLabelDriverName(), caps.driver, queue.ansi);
  caps.printQuality = devmode.get()->dmPrintQuality;
  caps.pageDotsPerMm = PageDotsPerMm(devmode.get()->dmPrintQuality);
  PaperExtent physical;
  ReadInformationContext(ic.get(), *devmode.get(), caps, physical);
  std::vector<ListedPaper> listed;
  ReadDriver(DriverQuery(queue.wide, info.pPortName, *devmode.get()), caps, listed);
  caps.paper = DefaultPaper(*devmode.get(), listed, physical);
  return caps;
}

}  // namespace orvi
