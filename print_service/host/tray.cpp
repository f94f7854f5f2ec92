#include "print_service/host/tray.h"

#include <cwchar>
#include <optional>
#include <string>

#include "log_file/rotating_file.h"
#include "print_service/logging/service_log.h"
#include "print_service/printing/log_line.h"
#include "print_service/resources/resource_ids.h"

namespace orvi {

#ifdef _WIN32
static_assert(sizeof(NOTIFYICONDATAW) == kNotifyIconDataSize,
              "the SDK's NOTIFYICONDATAW is not the Vista-and-later layout");
#endif

HWND g_trayWindow = nullptr;
HINSTANCE g_moduleInstance = nullptr;

namespace {

// Whether the balloon about a taken port was shown for this tray window;
// the window's thread alone reads and writes it.
bool g_portTakenBalloonShown = false;

NOTIFYICONDATAW IconRecord() {
  NOTIFYICONDATAW data{};
  data.cbSize = kNotifyIconDataSize;
  data.hWnd = g_trayWindow;
  data.uID = kTrayIconId;
  return data;
}

// Loads a text of the program's string table into a fixed field, cut to
// fit with its terminator. A text that does not load leaves it empty.
template <size_t N>
void LoadText(WCHAR (&field)[N], UINT id) {
  field[0] = 0;
  if (LoadStringW(g_moduleInstance, id, field, static_cast<int>(N)) == 0)
    LogLine("LoadString " + std::to_string(id) + " failed: " + std::to_string(GetLastError()));
}

void ShowTrayMenu(HWND hwnd) {
  HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_TRAY_MENU));
  if (menu == nullptr) return;
  HMENU popup = GetSubMenu(menu, 0);
  if (popup != nullptr) {
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    // With our window in the foreground, a click outside the menu closes it.
    SetForegroundWindow(hwnd);
    TrackPopupMenu(popup, 0, cursor.x, cursor.y, 0, hwnd, nullptr);
  }
  DestroyMenu(menu);
}

// Shows the log files in Explorer; the folder is made first, so that a log
// not written yet still opens an (empty) folder.
void OpenLogFolder() {
  const std::optional<std::wstring> folder = ServiceLogFolder();
  if (!folder) return LogLine("Could not open the log folder: the local application data folder is unknown.");
  CreateFolderPath(*folder);
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", folder->c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result <= 32) LogLine("Could not open the log folder: ShellExecuteW returned " + std::to_string(result));
}

}  // namespace

void AddTrayIcon() {
  NOTIFYICONDATAW data = IconRecord();
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kTrayCallbackMessage;
  data.hIcon = LoadIconW(g_moduleInstance, MAKEINTRESOURCEW(IDI_TRAY_ICON));
  LoadText(data.szTip, IDS_TRAY_TIP);
  Shell_NotifyIconW(NIM_ADD, &data);
}

void DeleteTrayIcon() {
  NOTIFYICONDATAW data = IconRecord();
  Shell_NotifyIconW(NIM_DELETE, &data);
}

void PostServerState(ServerState state) {
  PostMessageW(g_trayWindow, kServerStateMessage, static_cast<WPARAM>(state), 0);
}

void ShowServerState(ServerState state) {
  NOTIFYICONDATAW data = IconRecord();
  data.uFlags = NIF_TIP;
  const bool taken = state == ServerState::PortTaken;
  LoadText(data.szTip, taken ? IDS_TIP_PORT_TAKEN : IDS_TIP_SERVING);
  if (taken && !g_portTakenBalloonShown) {
    data.uFlags |= NIF_INFO;
    LoadText(data.szInfoTitle, IDS_TRAY_TIP);
    LoadText(data.szInfo, IDS_BALLOON_PORT_TAKEN);
    data.dwInfoFlags = NIIF_WARNING;
    g_portTakenBalloonShown = true;
  }
  Shell_NotifyIconW(NIM_MODIFY, &data);
}

LRESULT CALLBACK TrayWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      DeleteTrayIcon();
      PostQuitMessage(0);
      break;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDM_EXIT) DestroyWindow(hwnd);
      if (LOWORD(wParam) == IDM_OPEN_LOG_FOLDER) OpenLogFolder();
      break;
    // The session ends, or the Restart Manager closes the program for an
    // installer (lParam ENDSESSION_CLOSEAPP): quit as through the menu, so
    // the icon goes with the program. The process may be ended without
    // returning from the message loop, so the log is written out first.
    // WM_QUERYENDSESSION keeps the default answer, TRUE: nothing else
    // needs saving.
    case WM_ENDSESSION:
      if (wParam) {
        CloseServiceLog();
        DestroyWindow(hwnd);
      }
      break;
    case kTrayCallbackMessage:
      if (lParam == WM_LBUTTONDOWN) ShowTrayMenu(hwnd);
      break;
    case kServerStateMessage:
      ShowServerState(static_cast<ServerState>(wParam));
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void CreateTrayWindow(HINSTANCE instance) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = TrayWndProc;
  wc.hInstance = instance;
  wc.lpszClassName = kTrayWindowClass;
  RegisterClassW(&wc);
  g_trayWindow = CreateWindowExW(0, kTrayWindowClass, nullptr, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                 CW_USEDEFAULT, 100, 100, nullptr, nullptr, instance, nullptr);
  g_moduleInstance = instance;
  g_portTakenBalloonShown = false;
}

int RunMessageLoop() {
  MSG msg{};
  BOOL got;
  while ((got = GetMessageW(&msg, nullptr, 0, 0)) != 0) {
    if (got == -1) return -1;  // a broken queue would otherwise spin here for ever
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace orvi
