#include "print_service/printing/queue_name.h"

#include <vector>

#include "print_service/printing/narrow_name.h"

namespace orvi {

namespace {

// `name` (up to any zero byte) read in `codePage`; empty when it does not
// convert.
std::wstring Widen(UINT codePage, DWORD flags, const std::string& name) {
  const char* text = name.c_str();
  if (*text == '\0') return std::wstring();
  const int units = MultiByteToWideChar(codePage, flags, text, -1, nullptr, 0);
  if (units <= 0) return std::wstring();
  std::vector<WCHAR> wide(static_cast<size_t>(units));
  if (MultiByteToWideChar(codePage, flags, text, -1, wide.data(), units) <= 0) return std::wstring();
  return std::wstring(wide.data());
}

bool TryOpen(std::wstring wide, PrinterHandle& printer, OpenedQueueName& opened) {
  if (wide.empty()) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return false;
  }
  if (!OpenPrinterW(wide.data(), printer.out(), nullptr)) return false;
  opened.ansi = NarrowName(wide.c_str());
  opened.wide = std::move(wide);
  return true;
}

// The length of the UTF-8 sequence that `lead` starts, or 0 for a byte that
// cannot start one.
int SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::wstring WidenName(const std::string& name) { return Widen(CP_ACP, 0, name); }

// Well-formed as RFC 3629 has it: no overlong forms, no surrogates, nothing
// beyond U+10FFFF.
bool IsUtf8BeyondAscii(const std::string& name) {
  bool beyondAscii = false;
  for (size_t i = 0; i < name.size();) {
    const auto lead = static_cast<unsigned char>(name[i]);
    const int length = SequenceLength(lead);
    if (length == 0 || i + static_cast<size_t>(length) > name.size()) return false;
    for (int k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(name[i + static_cast<size_t>(k)]) & 0xC0) != 0x80) return false;
    if (length > 1) {
      const auto second = static_cast<unsigned char>(name[i + 1]);
      if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
          (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
        return false;
      beyondAscii = true;
    }
    i += static_cast<size_t>(length);
  }
  return beyondAscii;
}

bool OpenNamedQueue(const std::string& name, PrinterHandle& printer, OpenedQueueName& opened) {
  if (TryOpen(WidenName(name), printer, opened)) return true;
  const DWORD firstError = GetLastError();
  const std::string text = name.c_str();
  if (IsUtf8BeyondAscii(text) && TryOpen(Widen(CP_UTF8, MB_ERR_INVALID_CHARS, text), printer, opened))
    return true;
  SetLastError(firstError);
  return false;
}

}  // namespace orvi
