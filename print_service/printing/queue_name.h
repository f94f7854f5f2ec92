// Queue names as requests carry them: bytes, either those GetPrinters
// listed (the system ANSI code page, code page 936 on the machines the
// program is made for) or UTF-8, which is what pages naturally send.
#pragma once

#include <optional>
#include <string>

#include "platform/win32.h"
#include "print_service/printing/print_handles.h"

namespace orvi {

// The ANSI code page reading of `name` (up to any zero byte), the inverse of
// NarrowName: the bytes GetPrinters listed give back the queue's name. An
// ASCII name reads as itself.
std::wstring WidenName(const std::string& name);

// True when `name` is well-formed UTF-8 holding at least one character
// beyond ASCII (only then can its UTF-8 reading differ from its ANSI one).
bool IsUtf8BeyondAscii(const std::string& name);

// The name a queue was opened by: as the spooler knows it, and in the ANSI
// code page (the form the settings files are named in).
struct OpenedQueueName {
  std::wstring wide;
  std::string ansi;
};

// Opens the queue `name` names: by its ANSI reading, and when that opens
// none and the name is UTF-8 beyond ASCII, by its UTF-8 reading. The last
// error is the first attempt's when neither opens.
bool OpenNamedQueue(const std::string& name, PrinterHandle& printer, OpenedQueueName& opened);

}  // namespace orvi
