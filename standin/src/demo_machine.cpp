// The demonstration machine of control_demo.h. Active only when its
// environment variables are set, so tests are unaffected.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "standin/control.h"
#include "standin/control_demo.h"
#include "standin/control_registry.h"
#include "standin/control_spooler.h"
#include "standin/control_text.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace standin {
namespace {

std::wstring Utf8ToWide(const std::string& s) {
  std::wstring out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    out += static_cast<wchar_t>(cp);
    i += 1 + extra;
  }
  return out;
}

// The label driver the demonstration machine's detection service manages,
// as an installation would have recorded it.
const wchar_t kLabelDriver[] = L"ORVI Label Driver";
const char kInstallationKey[] = "HKLM\\SOFTWARE\\USB Printer Service ORVI";

// Label stock as label drivers offer it: width across the printhead, length
// along the feed, in tenths of a millimetre.
const Paper kLabelStock[] = {
    {0, L"4 x 6 in", 1016, 1524},    {0, L"4 x 4 in", 1016, 1016},  {0, L"4 x 3 in", 1016, 762},
    {0, L"4 x 2 in", 1016, 508},     {0, L"100 x 150 mm", 1000, 1500}, {0, L"100 x 50 mm", 1000, 500},
    {0, L"2 x 1 in", 508, 254},      {0, L"50 x 30 mm", 500, 300},  {0, L"2 x 2 in", 508, 508},
};
const Paper kOfficePapers[] = {
    {DMPAPER_LETTER, L"Letter", 2159, 2794}, {DMPAPER_A4, L"A4", 2100, 2970}, {DMPAPER_A3, L"A3", 2970, 4200}};

int TenthsToDots(int tenths, int dpi) { return (tenths * dpi + 127) / 254; }

// A label printer of the label driver whose printhead is `headMm` wide:
// the stock that fits it, numbered as driver papers are (from DMPAPER_USER),
// the first of them loaded; labels up to a metre long.
void MakeLabelPrinter(Queue& q, int dpi, int headMm) {
  q.driverName = kLabelDriver;
  q.maxPaperWidth = headMm * 10;
  q.maxPaperLength = 10000;
  q.minPaperWidth = 100;
  q.minPaperLength = 60;
  for (const Paper& paper : kLabelStock) {
    if (paper.width > q.maxPaperWidth) continue;
    q.papers.push_back(paper);
    q.papers.back().id = static_cast<WORD>(DMPAPER_USER + q.papers.size());
  }
  SetRegistryString(kInstallationKey, "DriverName", WideToAnsi(kLabelDriver));
  if (q.papers.empty()) return;  // a head narrower than any stock listed
  const Paper& loaded = q.papers.front();
  q.devmode.dmPaperSize = static_cast<short>(loaded.id);
  q.caps.physicalWidth = TenthsToDots(loaded.width, dpi);
  q.caps.physicalHeight = TenthsToDots(loaded.length, dpi);
}

// An office printer: Letter loaded, up to A3.
void MakeOfficePrinter(Queue& q, int dpi) {
  q.driverName = L"Office Laser Driver";
  q.maxPaperWidth = 2970;
  q.maxPaperLength = 4200;
  q.minPaperWidth = 760;
  q.minPaperLength = 1270;
  q.papers.assign(std::begin(kOfficePapers), std::end(kOfficePapers));
  q.caps.physicalWidth = TenthsToDots(2159, dpi);
  q.caps.physicalHeight = TenthsToDots(2794, dpi);
}

bool InstallOne(const std::string& entry) {
  std::string rest = entry;
  DWORD attributes = 0;
  int headMm = 104;
  int maxCopies = 0;
  for (;;) {
    size_t plus = rest.rfind('+');
    if (plus == std::string::npos) break;
    std::string flag = rest.substr(plus + 1);
    if (flag == "network") attributes |= PRINTER_ATTRIBUTE_NETWORK;
    else if (flag == "offline") attributes |= PRINTER_ATTRIBUTE_WORK_OFFLINE;
    else if (flag.rfind("head=", 0) == 0 && std::atoi(flag.c_str() + 5) > 0) headMm = std::atoi(flag.c_str() + 5);
    else if (flag == "copies") maxCopies = 9999;
    else break;
    rest.erase(plus);
  }
  size_t at = rest.rfind('@');
  if (at == std::string::npos || at == 0) return false;
  int dpi = std::atoi(rest.c_str() + at + 1);
  if (dpi <= 0 || dpi > 32767) return false;
  Queue q = MakeQueue(Utf8ToWide(rest.substr(0, at)), static_cast<short>(dpi));
  q.attributes = attributes;
  q.maxCopies = maxCopies;
  if (dpi <= 306) MakeLabelPrinter(q, dpi, headMm);
  else MakeOfficePrinter(q, dpi);
  InstallQueue(q);
  return true;
}

void WriteJobsAtExit() {
  if (const char* dir = std::getenv("STANDIN_JOB_DIR")) WriteJobsTo(dir);
}

bool SetUpFromEnvironment() {
  if (const char* list = std::getenv("STANDIN_QUEUES")) InstallQueuesFromList(list);
  if (const char* list = std::getenv("STANDIN_FAIL")) FailCallsFromList(list);
  if (std::getenv("STANDIN_JOB_DIR")) std::atexit(&WriteJobsAtExit);
  if (const char* limit = std::getenv("STANDIN_JOB_LIMIT")) SetJobLimit(std::strtoul(limit, nullptr, 10));
  return true;
}
const bool set_up = SetUpFromEnvironment();

}  // namespace

bool InstallQueuesFromList(const std::string& list) {
  std::stringstream in(list);
  std::string entry;
  bool ok = true;
  while (std::getline(in, entry, ';'))
    if (!entry.empty()) ok = InstallOne(entry) && ok;
  return ok;
}

bool FailCallsFromList(const std::string& list) {
  std::stringstream in(list);
  std::string entry;
  bool ok = true;
  while (std::getline(in, entry, ';')) {
    if (entry.empty()) continue;
    size_t eq = entry.find('=');
    if (eq == std::string::npos || eq == 0) {
      ok = false;
      continue;
    }
    FailCall(entry.substr(0, eq), static_cast<DWORD>(std::strtoul(entry.c_str() + eq + 1, nullptr, 10)));
  }
  return ok;
}

int WriteJobsTo(const std::string& dir) {
  int pages = 0;
  std::vector<Job> jobs = Jobs();
  for (size_t j = 0; j < jobs.size(); ++j) {
    const Job& job = jobs[j];
    std::ofstream info(dir + "/job" + std::to_string(j + 1) + ".txt");
    info << "queue=" << WideToAnsi(job.queue) << "\ndocument=" << WideToAnsi(job.docName)
         << "\nended=" << job.ended << "\naborted=" << job.aborted << "\ncopies="
         << ((job.devmode.dmFields & DM_COPIES) ? job.devmode.dmCopies : 1) << "\n";
    for (size_t p = 0; p < job.pages.size(); ++p) {
      const Page& page = job.pages[p];
      if (page.width <= 0 || page.height <= 0) continue;
      std::vector<unsigned char> rgb(static_cast<size_t>(page.width) * page.height * 3);
      for (size_t i = 0; i < page.pixels.size(); ++i) {
        rgb[i * 3] = static_cast<unsigned char>(page.pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<unsigned char>(page.pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<unsigned char>(page.pixels[i]);
      }
      std::string name = dir + "/job" + std::to_string(j + 1) + "-page" + std::to_string(p + 1) + ".png";
      if (stbi_write_png(name.c_str(), page.width, page.height, 3, rgb.data(), page.width * 3)) ++pages;
    }
  }
  return pages;
}

}  // namespace standin
