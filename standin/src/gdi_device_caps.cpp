// DeviceCapabilitiesW: what a queue's driver reports of itself, by queue name.
#include <algorithm>

#include "standin/control.h"
#include "standin/control_spooler.h"
#include "standin/gdi.h"

namespace {

constexpr size_t kPaperNameChars = 64;

int Unsupported() {
  SetLastError(ERROR_NOT_SUPPORTED);
  return -1;
}

int PackedExtent(int width, int length) {
  if (width <= 0 || length <= 0) return Unsupported();
  return static_cast<int>(static_cast<DWORD>(width & 0xFFFF) | (static_cast<DWORD>(length & 0xFFFF) << 16));
}

// The paper lists: their count, and with an output each paper's number,
// size or name.
int PaperList(const std::vector<standin::Paper>& papers, WORD capability, LPWSTR output) {
  if (papers.empty()) return Unsupported();
  for (size_t i = 0; output != nullptr && i < papers.size(); ++i) {
    const standin::Paper& paper = papers[i];
    if (capability == DC_PAPERS) {
      reinterpret_cast<WORD*>(output)[i] = paper.id;
    } else if (capability == DC_PAPERSIZE) {
      reinterpret_cast<POINT*>(output)[i] = POINT{paper.width, paper.length};
    } else {
      WCHAR* name = output + i * kPaperNameChars;
      const size_t n = std::min(paper.name.size(), kPaperNameChars - 1);
      std::copy_n(paper.name.begin(), n, name);
      name[n] = 0;
    }
  }
  return static_cast<int>(papers.size());
}

}  // namespace

int WINAPI DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR, WORD fwCapability, LPWSTR pOutput, const DEVMODEW*) {
  STANDIN_ENTER("DeviceCapabilitiesW", -1);
  const auto queue = pDevice ? standin::FindQueue(pDevice) : std::nullopt;
  if (!queue) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return -1;
  }
  switch (fwCapability) {
    case DC_MAXEXTENT: return PackedExtent(queue->maxPaperWidth, queue->maxPaperLength);
    case DC_MINEXTENT: return PackedExtent(queue->minPaperWidth, queue->minPaperLength);
    case DC_PAPERS:
    case DC_PAPERSIZE:
    case DC_PAPERNAMES: return PaperList(queue->papers, fwCapability, pOutput);
    case DC_ORIENTATION: return queue->landscapeRotation >= 0 ? queue->landscapeRotation : Unsupported();
    case DC_COPIES: return queue->maxCopies > 0 ? queue->maxCopies : Unsupported();
    default: return Unsupported();
  }
}
