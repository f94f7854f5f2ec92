// WriteTrace: the detection service's trace hook. It takes a printf-style
// format; each text goes to the service's log file once that is open, and
// to a test's sink.
#pragma once

#include <string>

void WriteTrace(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

namespace orvi {
// Test hook: receives every formatted trace text. Null (the default): the
// traces go to the log file only.
using TraceSink = void (*)(const std::string& text);
void SetTraceSink(TraceSink sink);

// The service's log: "<data directory>\Logs\ORVIDetectService.log", the
// data directory read as the service finds it (without writing anything).
constexpr const wchar_t* kTraceLogName = L"ORVIDetectService";
std::string TraceLogFolderAnsi();
std::wstring TraceLogFolder();
// Starts the log in `folder`; traces before it go to the sink only.
void OpenTraceLog(const std::wstring& folder);
// Writes every line traced so far and closes the file; later traces go to
// the sink only.
void CloseTraceLog();
// A line for the log file alone (what a run found and did, the service's
// start and stop), beside the trace texts.
void LogToTraceFile(const std::string& text);
}  // namespace orvi
