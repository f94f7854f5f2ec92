#include "settings_store/trace.h"

#include <atomic>
#include <cstdarg>
#include <memory>
#include <mutex>

#include "log_file/log_writer.h"
#include "platform/win32.h"
#include "settings_store/settings_store.h"

namespace {
std::atomic<orvi::TraceSink> sink{nullptr};

// The service's threads trace while it starts and stops the log, so the
// writer is swapped under a lock and outlives no caller.
std::mutex logLock;
std::unique_ptr<orvi::LogWriter> traceLog;

void PostToLog(const std::string& text) {
  std::lock_guard<std::mutex> lock(logLock);
  if (traceLog) traceLog->Post(orvi::LogSource{0, GetCurrentThreadId()}, text);
}

bool LogIsOpen() {
  std::lock_guard<std::mutex> lock(logLock);
  return traceLog != nullptr;
}

std::wstring Wide(const std::string& ansi) {
  const int length = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), length);
  return wide;
}

}  // namespace

namespace orvi {

void SetTraceSink(TraceSink s) { sink.store(s); }

std::string TraceLogFolderAnsi() {
  char dataDirectory[kPathBufferSize];
  std::string folder = ReadMachineDataDirectory(dataDirectory) ? dataDirectory : kDefaultDataDirectory;
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  return folder + "\\Logs";
}

std::wstring TraceLogFolder() { return Wide(TraceLogFolderAnsi()); }

void OpenTraceLog(const std::wstring& folder) {
  auto log = std::make_unique<LogWriter>(folder, kTraceLogName);
  std::lock_guard<std::mutex> lock(logLock);
  traceLog = std::move(log);
}

void CloseTraceLog() {
  std::unique_ptr<LogWriter> log;
  {
    std::lock_guard<std::mutex> lock(logLock);
    log = std::move(traceLog);
  }
  if (log) log->Stop();
}

void LogToTraceFile(const std::string& text) { PostToLog(text); }

}  // namespace orvi

void WriteTrace(const char* format, ...) {
  orvi::TraceSink s = sink.load();
  if (s == nullptr && !LogIsOpen()) return;
  va_list args;
  va_start(args, format);
  const std::string text = orvi::FormatText(format, args);
  va_end(args);
  if (s != nullptr) s(text);
  PostToLog(text);
}
