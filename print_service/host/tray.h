// The hidden tray window, its notification-area icon and its menu.
#pragma once

#include "platform/win32.h"
#include "print_service/api/server_state.h"

namespace orvi {

// The size of NOTIFYICONDATAW as Windows Vista and later define it for
// 32-bit programs; the 64-bit test build uses that platform's own layout.
#ifdef _WIN64
constexpr DWORD kNotifyIconDataSize = sizeof(NOTIFYICONDATAW);
#else
constexpr DWORD kNotifyIconDataSize = 956;
#endif
constexpr UINT kTrayIconId = 1000;
constexpr UINT kTrayCallbackMessage = WM_USER;
constexpr const wchar_t* kTrayWindowClass = L"TrayWndClass";
// The tip, the balloon and the menu are resources in Chinese and English
// (resources/print_service.rc): Windows loads those of the user's display
// language. Once the server's state is known the tip tells it; the first
// time the port is taken a balloon says so as well.
// Posted to the tray window by the server thread; wParam is a ServerState.
constexpr UINT kServerStateMessage = WM_APP + 1;

// Written once by the entry function before the server thread starts.
extern HWND g_trayWindow;
extern HINSTANCE g_moduleInstance;

void AddTrayIcon();
void DeleteTrayIcon();

// The server thread's listener: hands the state to the tray window's
// thread, which owns the icon.
void PostServerState(ServerState state);
// Shows the state in the tip (and the balloon, once).
void ShowServerState(ServerState state);
LRESULT CALLBACK TrayWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Registers the class and creates the hidden window (never shown); sets
// g_trayWindow and g_moduleInstance.
void CreateTrayWindow(HINSTANCE instance);

// Runs the thread's message loop until WM_QUIT; returns its exit code.
int RunMessageLoop();

}  // namespace orvi
