// The floor of a print request: decode the image file and draw it as one
// label page on a queue, through the same CImage and GDI calls the print job
// makes, without HTTP, base64, the image file or the spooler queries. The
// same source is the native floor (stand-in GDI, a 306 dpi demo queue) and
// the Windows one (the platform's GDI+ and driver, the queue named).
//   bench_print_floor --turns QUEUE IMAGE_FILE one untimed print, then one
//                                              timed print per line read
//                                              from standard input: one line
//                                              of ms each, flushed
//   bench_print_floor --peak QUEUE IMAGE_FILE  one cold run: the peak memory
//                                              rise in KiB
// The process stays up between its turns, as the service does between
// requests, so that a turn costs one print and nothing of a program start.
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

// Decodes the picture, sizes the page to it and prints it as one document,
// on a copy of the whole device mode block (the driver's own part after the
// public fields too), as the print job hands it to CreateDC.
bool DrawLabel(const std::wstring& queue, const std::string& bytes, std::vector<char> block) {
  DEVMODEW& devmode = *reinterpret_cast<DEVMODEW*>(block.data());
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
  std::fprintf(stderr, "usage: %s --turns|--peak QUEUE IMAGE_FILE\n", program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Usage(argv[0]);
  const bool peak = std::strcmp(argv[1], "--peak") == 0;
  if (!peak && std::strcmp(argv[1], "--turns") != 0) return Usage(argv[0]);
  const std::wstring queue = Widen(argv[2]);
  const std::string bytes = ReadFile(argv[3]);
#ifndef _WIN32
  // The stand-in's demonstration queue, as the native service has it.
  standin::InstallQueuesFromList(std::string(argv[2]) + "@306");
#endif
  const std::vector<char> block = QueueDevmode(queue);
  if (block.empty() || bytes.empty()) {
    std::fprintf(stderr, "no queue %s or no image\n", argv[2]);
    return 1;
  }

  if (peak) {
    const long before = PeakMemoryKb();
    if (!DrawLabel(queue, bytes, block)) return 1;
    std::printf("%ld\n", PeakMemoryKb() - before);
    return 0;
  }
  char turn[64];
  for (bool untimed = true; untimed || std::fgets(turn, sizeof(turn), stdin) != nullptr; untimed = false) {
    const auto start = std::chrono::steady_clock::now();
    if (!DrawLabel(queue, bytes, block)) {
      std::fprintf(stderr, "could not print %s on %s\n", argv[3], argv[2]);
      return 1;
    }
    const auto end = std::chrono::steady_clock::now();
    if (!untimed) {
      std::printf("%.2f\n", std::chrono::duration<double, std::milli>(end - start).count());
      std::fflush(stdout);
    }
  }
  return 0;
}
