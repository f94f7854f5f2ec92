// The floor of a print request: decode the image file and draw it as one
// label page on a queue, through the same CImage and GDI calls the print job
// makes, without HTTP, base64, the image file or the spooler queries. The
// same source is the native floor (stand-in GDI, a 306 dpi demo queue) and
// the Windows one (the platform's GDI+ and driver, the queue named).
//   bench_print_floor QUEUE IMAGE_FILE RUNS  one untimed run, then RUNS
//                                            timed runs: one line of ms each
//   bench_print_floor --peak QUEUE IMAGE_FILE one cold run: the peak memory
//                                            rise in KiB
// Every run must reach EndDoc, as a print request must to answer "10001".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "platform/win32.h"
#include "print_service/printing/image.h"
#include "print_service/printing/paper_size.h"
#ifndef _WIN32
#include "standin/control_demo.h"
#endif

namespace {

std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Decodes the picture, sizes the page to it and prints it as one document.
bool DrawLabel(const std::wstring& queue, const std::string& bytes, DEVMODEW devmode) {
  orvi::CImage img;
  if (!img.Load(bytes)) return false;
  orvi::ApplyLabelPage(devmode,
                       orvi::LabelPaperSize(devmode.dmPrintQuality, img.GetWidth(), img.GetHeight()));
  HDC dc = CreateDCW(nullptr, queue.c_str(), nullptr, &devmode);
  if (dc == nullptr) return false;
  DOCINFOW doc{};
  doc.cbSize = sizeof(doc);
  doc.lpszDocName = L"orvi label";
  bool printed = StartDocW(dc, &doc) > 0 && StartPage(dc) > 0;
  const RECT rect{0, 0, img.GetWidth(), img.GetHeight()};
  printed = printed && img.Draw(dc, rect) && EndPage(dc) > 0 && EndDoc(dc) > 0;
  DeleteDC(dc);
  return printed;
}

// The queue's device mode, read once as the print job reads it.
std::vector<char> QueueDevmode(std::wstring queue) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(queue.data(), &printer, nullptr)) return {};
  const LONG size = DocumentPropertiesW(nullptr, printer, queue.data(), nullptr, nullptr, 0);
  std::vector<char> block(std::max<size_t>(size > 0 ? static_cast<size_t>(size) : 0, sizeof(DEVMODEW)));
  const LONG read = DocumentPropertiesW(nullptr, printer, queue.data(), reinterpret_cast<DEVMODEW*>(block.data()),
                                        nullptr, DM_OUT_BUFFER);
  ClosePrinter(printer);
  if (size <= 0 || read < 0) return {};
  return block;
}

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int Usage(const char* program) {
  std::fprintf(stderr, "usage: %s QUEUE IMAGE_FILE RUNS | --peak QUEUE IMAGE_FILE\n", program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Usage(argv[0]);
  const bool peak = std::strcmp(argv[1], "--peak") == 0;
  const std::wstring queue = Widen(argv[peak ? 2 : 1]);
  const std::string bytes = ReadFile(argv[peak ? 3 : 2]);
#ifndef _WIN32
  // The stand-in's demonstration queue, as the native service has it.
  standin::InstallQueuesFromList(std::string(argv[peak ? 2 : 1]) + "@306");
#endif
  const std::vector<char> block = QueueDevmode(queue);
  if (block.empty() || bytes.empty()) {
    std::fprintf(stderr, "no queue %s or no image\n", argv[peak ? 2 : 1]);
    return 1;
  }
  const auto& devmode = *reinterpret_cast<const DEVMODEW*>(block.data());

  if (peak) {
    const long before = PeakMemoryKb();
    if (!DrawLabel(queue, bytes, devmode)) return 1;
    std::printf("%ld\n", PeakMemoryKb() - before);
    return 0;
  }
  const int runs = std::atoi(argv[3]);
  for (int r = -1; r < runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    if (!DrawLabel(queue, bytes, devmode)) {
      std::fprintf(stderr, "could not print %s on %s\n", argv[2], argv[1]);
      return 1;
    }
    const auto end = std::chrono::steady_clock::now();
    if (r >= 0) std::printf("%.2f\n", std::chrono::duration<double, std::milli>(end - start).count());
  }
  return 0;
}
