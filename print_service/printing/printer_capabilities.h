// What a queue takes: its driver, its dots, the label stock it is set up
// for and the papers its driver offers, from the spooler, the driver and an
// information context of the queue's default device mode.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/win32.h"

namespace orvi {

// Sizes in tenths of a millimetre, as the paper stands in portrait: a label
// printer's `width` runs across its printhead, `length` along the feed.
struct PaperExtent {
  int width = 0;
  int length = 0;
};

struct Paper {
  std::string name;  // system ANSI code page; "" for a size without a name
  PaperExtent size;
};

// The part of the default paper the printer can put dots on, in dots.
struct PrintableArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct PrinterCapabilities {
  std::string driver;  // system ANSI code page
  bool labelPrinter = false;
  int xDpi = 0;
  int yDpi = 0;
  int printQuality = 0;
  int pageDotsPerMm = 0;
  std::optional<int> landscapeRotation;  // DC_ORIENTATION: 0, 90 or 270
  Paper paper;                           // the stock of the default device mode
  std::optional<PaperExtent> maxPaper;
  std::optional<PaperExtent> minPaper;
  std::vector<Paper> papers;
  PrintableArea printable;
};

enum class CapabilitiesFailure {
  OpenPrinterFailed,      // no such queue, or no access to it
  PrinterSettingsFailed,  // no record or no default device mode
  CreateDcFailed,         // no information context of the queue
};

using CapabilitiesOutcome = std::variant<PrinterCapabilities, CapabilitiesFailure>;

// A DC_MINEXTENT or DC_MAXEXTENT answer: dmPaperWidth in the low word,
// dmPaperLength in the high word; nothing for a driver that reports none.
std::optional<PaperExtent> UnpackExtent(int packed);

// A paper the driver lists, as DC_PAPERS, DC_PAPERNAMES and DC_PAPERSIZE
// give it.
struct ListedPaper {
  WORD id = 0;
  Paper paper;
};

// The stock of a default device mode: the listed paper of its dmPaperSize;
// else the custom size of its dmPaperWidth and dmPaperLength; else
// `physical`, the page an information context reports.
Paper DefaultPaper(const DEVMODEW& devmode, const std::vector<ListedPaper>& listed, const PaperExtent& physical);

// Opens the queue `name` names (its ANSI reading, then UTF-8) and asks.
CapabilitiesOutcome GetPrinterCapabilities(const std::string& name);

}  // namespace orvi
