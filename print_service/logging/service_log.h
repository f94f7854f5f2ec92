// The print service's log file: every line the program writes to standard
// output, and a summary of each request, in the user's
// %LOCALAPPDATA%\ORVI\Logs\ORVIPrintService.log.
#pragma once

#include <optional>
#include <string>

#include "log_file/log_writer.h"

namespace orvi {

constexpr const wchar_t* kServiceLogName = L"ORVIPrintService";

// "<LOCALAPPDATA>\ORVI\Logs"; nothing when the shell does not know the
// user's local application data folder.
std::optional<std::wstring> ServiceLogFolder();

// The command-line switch that keeps the program from writing its log file
// (to measure what the file costs).
constexpr const wchar_t* kNoLogFileSwitch = L"--no-log-file";

// Starts the program's log in `folder`; it lives until the process ends,
// since the server's threads may log until then.
void OpenServiceLog(const std::wstring& folder);
// Starts it in the user's folder, unless the command line holds the switch
// or the folder is not known.
void OpenServiceLogOfUser(const wchar_t* commandLine);
// Writes every line logged so far; later lines go to standard output only.
void CloseServiceLog();

// Makes `log` (or none) the one lines go to; for tests, which own it.
void UseServiceLog(LogWriter* log);

// Queues `text` for the log file, as the current thread's or request's.
void LogToServiceFile(const std::string& text);

}  // namespace orvi
