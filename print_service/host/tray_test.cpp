// The tray window: what each message does, the icon record, and quitting
// through the menu.
#include "print_service/host/tray.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "print_service/host/single_instance.h"
#include "print_service/logging/service_log.h"
#include "standin/control.h"
#include "standin/control_user.h"

namespace {

const UINT kExit = 105;
const UINT kOpenLogFolder = 120;

class TrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::Reset();
    instance_ = GetModuleHandleW(nullptr);
    orvi::CreateTrayWindow(instance_);
    hwnd_ = orvi::g_trayWindow;
    ASSERT_NE(hwnd_, nullptr);
    ASSERT_EQ(orvi::g_moduleInstance, instance_);
  }
  void TearDown() override {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    EXPECT_EQ(standin::OpenHandleCount(), 0u) << standin::DescribeOpenHandles();
  }

  bool Destroyed() const { return !IsWindow(hwnd_); }
  bool QuitPosted() {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return msg.wParam == 0;
    }
    return false;
  }
  static std::vector<standin::NotifyIconCall> Deletes() {
    std::vector<standin::NotifyIconCall> out;
    for (const auto& c : standin::NotifyIconCalls()) {
      if (c.message == NIM_DELETE) out.push_back(c);
    }
    return out;
  }

  HINSTANCE instance_ = nullptr;
  HWND hwnd_ = nullptr;
};

TEST_F(TrayTest, WindowIsHiddenAndOfTheTrayClass) {
  auto windows = standin::CreatedWindows();
  ASSERT_EQ(windows.size(), 1u);
  const standin::WindowRecord& w = windows[0];
  EXPECT_EQ(w.className, L"TrayWndClass");
  EXPECT_EQ(w.title, L"");
  EXPECT_EQ(w.exStyle, 0u);
  EXPECT_EQ(w.style, static_cast<DWORD>(WS_OVERLAPPEDWINDOW));  // never WS_VISIBLE
  EXPECT_EQ(w.x, CW_USEDEFAULT);
  EXPECT_EQ(w.y, CW_USEDEFAULT);
  EXPECT_EQ(w.width, 100);
  EXPECT_EQ(w.height, 100);
  EXPECT_EQ(w.parent, nullptr);
  EXPECT_EQ(w.menu, nullptr);
  EXPECT_EQ(w.instance, instance_);
}

TEST_F(TrayTest, AddTrayIconRecord) {
  orvi::AddTrayIcon();
  auto calls = standin::NotifyIconCalls();
  ASSERT_EQ(calls.size(), 1u);
  const standin::NotifyIconCall& c = calls[0];
  EXPECT_EQ(c.message, static_cast<DWORD>(NIM_ADD));
  EXPECT_EQ(c.cbSize, 956u);
  EXPECT_EQ(c.hWnd, hwnd_);
  EXPECT_EQ(c.uID, 1000u);
  EXPECT_EQ(c.uFlags, 7u);
  EXPECT_EQ(c.uCallbackMessage, 0x0400u);
  EXPECT_EQ(standin::IconResourceId(c.hIcon), 107u);
  EXPECT_EQ(c.tip, L"ORVI打印服务");
  EXPECT_TRUE(c.tipTerminated);
  EXPECT_TRUE(c.result);
  ASSERT_EQ(standin::TrayIcons().size(), 1u);
}

TEST_F(TrayTest, IconIsAddedEvenWithoutItsPicture) {
  standin::FailCall("LoadIconW", ERROR_RESOURCE_NAME_NOT_FOUND);
  orvi::AddTrayIcon();
  ASSERT_EQ(standin::NotifyIconCalls().size(), 1u);
  EXPECT_EQ(standin::NotifyIconCalls()[0].hIcon, nullptr);
}

struct MessageCase {
  const char* what;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool destroyed;  // the window is destroyed, so the icon goes and the loop is told to quit
  bool menuShown;
};

TEST_F(TrayTest, MessageTable) {
  const MessageCase cases[] = {
      {"destroy", WM_DESTROY, 0, 0, false, false},
      {"exit command", WM_COMMAND, kExit, 0, true, false},
      {"exit command from an accelerator", WM_COMMAND, MAKEWPARAM(kExit, 1), 0, true, false},
      {"other command", WM_COMMAND, 106, 0, false, false},
      {"exit id in the high word only", WM_COMMAND, MAKEWPARAM(0, kExit), 0, false, false},
      {"left press on the icon", WM_USER, 1000, WM_LBUTTONDOWN, false, true},
      {"left release on the icon", WM_USER, 1000, WM_LBUTTONUP, false, false},
      {"left double click on the icon", WM_USER, 1000, WM_LBUTTONDBLCLK, false, false},
      {"right press on the icon", WM_USER, 1000, WM_RBUTTONDOWN, false, false},
      {"right release on the icon", WM_USER, 1000, WM_RBUTTONUP, false, false},
      {"mouse move over the icon", WM_USER, 1000, WM_MOUSEMOVE, false, false},
      {"left press through another message", WM_USER + 1, 1000, WM_LBUTTONDOWN, false, false},
      {"close", WM_CLOSE, 0, 0, true, false},
      {"the Restart Manager closes the program for an installer", WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP, true,
       false},
      {"the user logs off", WM_ENDSESSION, TRUE, static_cast<LPARAM>(ENDSESSION_LOGOFF), true, false},
      {"the end of the session was called off", WM_ENDSESSION, FALSE, ENDSESSION_CLOSEAPP, false, false},
      {"nothing", WM_NULL, 0, 0, false, false},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.what);
    standin::Reset();
    orvi::CreateTrayWindow(instance_);
    hwnd_ = orvi::g_trayWindow;
    standin::SetCursorPosition(321, 654);

    LRESULT result = orvi::TrayWndProc(hwnd_, c.message, c.wParam, c.lParam);
    EXPECT_EQ(result, 0);

    auto passed = standin::DefWindowProcMessages();
    EXPECT_TRUE(std::any_of(passed.begin(), passed.end(), [&](const standin::WindowMessage& m) {
      return m.hwnd == hwnd_ && m.message == c.message && m.wParam == c.wParam &&
             m.lParam == c.lParam;
    })) << "not passed on to DefWindowProcW";

    EXPECT_EQ(Destroyed(), c.destroyed);
    bool removesIcon = c.destroyed || c.message == WM_DESTROY;
    auto deletes = Deletes();
    ASSERT_EQ(deletes.size(), removesIcon ? 1u : 0u);
    if (removesIcon) {
      EXPECT_EQ(deletes[0].cbSize, 956u);
      EXPECT_EQ(deletes[0].hWnd, hwnd_);
      EXPECT_EQ(deletes[0].uID, 1000u);
      EXPECT_EQ(deletes[0].uFlags, 0u);
    }
    EXPECT_EQ(QuitPosted(), removesIcon);

    auto menus = standin::ShownMenus();
    ASSERT_EQ(menus.size(), c.menuShown ? 1u : 0u);
    EXPECT_EQ(standin::CallCount("LoadMenuW"), c.menuShown ? 1 : 0);
    if (c.menuShown) {
      EXPECT_EQ(menus[0].owner, hwnd_);
      EXPECT_EQ(menus[0].foregroundAtShow, hwnd_);
      EXPECT_EQ(menus[0].flags, 0u);
      EXPECT_EQ(menus[0].at.x, 321);
      EXPECT_EQ(menus[0].at.y, 654);
      ASSERT_EQ(menus[0].entries.size(), 2u);
      EXPECT_EQ(menus[0].entries[0].text, L"打开日志文件夹(&L)");
      EXPECT_EQ(menus[0].entries[0].id, kOpenLogFolder);
      EXPECT_EQ(menus[0].entries[1].text, L"退出(&X)");
      EXPECT_EQ(menus[0].entries[1].id, kExit);
    }
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    EXPECT_EQ(standin::OpenHandleCount(), 0u) << standin::DescribeOpenHandles();
  }
}

// The Restart Manager asks first and closes no program that says no.
TEST_F(TrayTest, AskedWhetherItMayCloseItSaysYesAndStays) {
  EXPECT_EQ(orvi::TrayWndProc(hwnd_, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP), TRUE);
  EXPECT_FALSE(Destroyed());
  EXPECT_FALSE(QuitPosted());
}

// The folder is made when the log has not been written yet, so that the
// item always opens it; the program goes on serving either way.
TEST_F(TrayTest, OpenLogFolderShowsTheUsersLogFolder) {
  const std::wstring folder = L"C:\\Users\\user\\AppData\\Local\\ORVI\\Logs";
  for (bool shellFails : {false, true}) {
    SCOPED_TRACE(shellFails ? "the shell cannot open it" : "the shell opens it");
    if (shellFails) standin::FailCall("ShellExecuteW", ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(orvi::TrayWndProc(hwnd_, WM_COMMAND, kOpenLogFolder, 0), 0);
    EXPECT_TRUE(std::filesystem::is_directory(standin::MapPath(folder)));
    EXPECT_EQ(standin::CallCount("ShellExecuteW"), shellFails ? 2 : 1);
    const auto opened = standin::ShellExecutes();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].operation, L"open");
    EXPECT_EQ(opened[0].file, folder);
    EXPECT_EQ(opened[0].show, SW_SHOWNORMAL);
    EXPECT_FALSE(Destroyed());
  }
}

// Windows may end the process once WM_ENDSESSION is answered: every line
// logged so far is on disk by then.
TEST_F(TrayTest, TheEndOfTheSessionWritesTheWholeLog) {
  const std::wstring folder = L"C:\\Users\\user\\AppData\\Local\\ORVI\\Logs";
  orvi::LogWriter log(folder, orvi::kServiceLogName);
  orvi::UseServiceLog(&log);
  for (int i = 0; i < 2000; ++i) orvi::LogToServiceFile("line " + std::to_string(i));
  EXPECT_EQ(orvi::TrayWndProc(hwnd_, WM_ENDSESSION, TRUE, 0), 0);
  orvi::UseServiceLog(nullptr);
  std::ifstream in(standin::MapPath(folder + L"\\ORVIPrintService.log"), std::ios::binary);
  int lines = 0;
  std::string last;
  for (std::string line; std::getline(in, line); ++lines) last = line;
  EXPECT_EQ(lines, 2001);  // and the program's closing line
  EXPECT_NE(last.find("] ORVIPrintService is closing.\r"), std::string::npos) << last;
  EXPECT_TRUE(Destroyed());
}

TEST_F(TrayTest, CreationMessagesKeepTheirDefaultResults) {
  // A procedure that dropped DefWindowProcW's answer to WM_NCCREATE would
  // make the window creation fail.
  EXPECT_EQ(orvi::TrayWndProc(hwnd_, WM_NCCREATE, 0, 0), TRUE);
}

TEST_F(TrayTest, ChoosingExitEndsTheLoopWithZeroAndRemovesTheIcon) {
  orvi::AddTrayIcon();
  standin::ChooseMenuCommand(kExit);
  PostMessageW(hwnd_, WM_USER, 1000, WM_LBUTTONDOWN);
  EXPECT_EQ(orvi::RunMessageLoop(), 0);
  EXPECT_TRUE(Destroyed());
  EXPECT_TRUE(standin::TrayIcons().empty());
  ASSERT_EQ(standin::ShownMenus().size(), 1u);
  EXPECT_EQ(standin::ShownMenus()[0].chosen, kExit);
}

TEST_F(TrayTest, ClickingOutsideTheMenuDoesNothing) {
  orvi::AddTrayIcon();
  orvi::TrayWndProc(hwnd_, WM_USER, 1000, WM_LBUTTONDOWN);
  MSG msg{};
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(Destroyed());
  EXPECT_EQ(standin::TrayIcons().size(), 1u);
}

struct MenuFailure {
  const char* call;
  bool menuTracked;
};

TEST_F(TrayTest, MenuFailuresShowNothingAndLeakNothing) {
  const MenuFailure cases[] = {
      {"GetModuleHandleW", false}, {"LoadMenuW", false}, {"GetSubMenu", false},
      {"GetCursorPos", true},      {"SetForegroundWindow", true}, {"TrackPopupMenu", false},
  };
  for (const MenuFailure& c : cases) {
    SCOPED_TRACE(c.call);
    standin::Reset();
    orvi::CreateTrayWindow(instance_);
    hwnd_ = orvi::g_trayWindow;
    standin::FailCall(c.call, ERROR_INVALID_PARAMETER);
    orvi::TrayWndProc(hwnd_, WM_USER, 1000, WM_LBUTTONDOWN);
    EXPECT_EQ(standin::ShownMenus().size(), c.menuTracked ? 1u : 0u);
    EXPECT_FALSE(Destroyed());
    DestroyWindow(hwnd_);
    EXPECT_EQ(standin::OpenHandleCount(), 0u) << standin::DescribeOpenHandles();
  }
}

TEST_F(TrayTest, BrokenMessageQueueEndsTheLoop) {
  standin::FailCall("GetMessageW", ERROR_INVALID_PARAMETER, 1);
  EXPECT_EQ(orvi::RunMessageLoop(), -1);
}

}  // namespace

namespace {

// The tip follows the server's state; the balloon about a taken port comes
// once, however often the state changes.
TEST_F(TrayTest, TheTipTellsTheServerStateAndTheBalloonComesOnce) {
  orvi::AddTrayIcon();
  using S = orvi::ServerState;
  for (S state : {S::PortTaken, S::PortTaken, S::Serving, S::PortTaken})
    orvi::TrayWndProc(hwnd_, orvi::kServerStateMessage, static_cast<WPARAM>(state), 0);
  std::vector<standin::NotifyIconCall> modifies;
  for (const auto& c : standin::NotifyIconCalls())
    if (c.message == NIM_MODIFY) modifies.push_back(c);
  ASSERT_EQ(modifies.size(), 4u);
  const std::wstring taken = L"ORVI打印服务 - 端口 6780 被占用，正在重试";
  const std::wstring serving = L"ORVI打印服务 - 正在 127.0.0.1:6780 上服务";
  const std::wstring tips[] = {taken, taken, serving, taken};
  for (size_t i = 0; i < modifies.size(); ++i) {
    EXPECT_EQ(modifies[i].tip, tips[i]) << i;
    EXPECT_EQ(modifies[i].result, TRUE) << i;
    EXPECT_EQ(modifies[i].uID, 1000u);
    EXPECT_EQ(modifies[i].cbSize, 956u);
    EXPECT_EQ((modifies[i].uFlags & NIF_INFO) != 0, i == 0) << i;
  }
  EXPECT_EQ(modifies[0].infoTitle, L"ORVI打印服务");
  EXPECT_EQ(modifies[0].info, L"端口 6780 已被其他程序占用。打印服务每 2 秒重试一次，端口空闲后即开始服务。");
  EXPECT_EQ(modifies[0].infoFlags, static_cast<DWORD>(NIIF_WARNING));
  ASSERT_EQ(standin::TrayIcons().size(), 1u);
  EXPECT_EQ(standin::TrayIcons()[0].tip, taken);
}

TEST(SingleInstanceTest, OnlyTheFirstHolderOfTheNameIsFirstUntilItGoes) {
  standin::Reset();
  const std::wstring name = L"Local\\ORVIPrintServiceTest" + std::to_wstring(getpid());
  {
    orvi::SingleInstance first(name.c_str());
    orvi::SingleInstance second(name.c_str());
    EXPECT_TRUE(first.first());
    EXPECT_FALSE(second.first());
  }
  orvi::SingleInstance again(name.c_str());
  EXPECT_TRUE(again.first());
  EXPECT_EQ(standin::OpenHandleCount(standin::HandleKind::Mutex), 1u);
}

}  // namespace

namespace {

// Windows loads the menu and the texts of the user's display language:
// Chinese on a Chinese display, English on any other.
TEST_F(TrayTest, MenuTipAndBalloonFollowTheDisplayLanguage) {
  struct Texts {
    std::wstring popup, openLog, exit, tip, serving, taken, balloon;
  };
  const Texts chinese{L"文件(&F)",
                      L"打开日志文件夹(&L)",
                      L"退出(&X)",
                      L"ORVI打印服务",
                      L"ORVI打印服务 - 正在 127.0.0.1:6780 上服务",
                      L"ORVI打印服务 - 端口 6780 被占用，正在重试",
                      L"端口 6780 已被其他程序占用。打印服务每 2 秒重试一次，端口空闲后即开始服务。"};
  const Texts english{L"&File",
                      L"Open &Log Folder",
                      L"E&xit",
                      L"ORVI Print Service",
                      L"ORVI Print Service - serving on 127.0.0.1:6780",
                      L"ORVI Print Service - port 6780 is in use, retrying",
                      L"Port 6780 is in use by another program. The print service tries again every 2 seconds and "
                      L"serves as soon as the port is free."};
  const struct {
    const char* display;
    LANGID language;
    const Texts& texts;
  } cases[] = {
      {"Chinese (PRC)", MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), chinese},
      {"Chinese (Taiwan)", MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL), chinese},
      {"English (United States)", MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), english},
      {"German", MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), english},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.display);
    standin::Reset();
    standin::SetUserInterfaceLanguage(c.language);
    orvi::CreateTrayWindow(instance_);
    hwnd_ = orvi::g_trayWindow;
    orvi::AddTrayIcon();
    orvi::TrayWndProc(hwnd_, orvi::kServerStateMessage, static_cast<WPARAM>(orvi::ServerState::PortTaken), 0);
    orvi::TrayWndProc(hwnd_, orvi::kServerStateMessage, static_cast<WPARAM>(orvi::ServerState::Serving), 0);
    orvi::TrayWndProc(hwnd_, WM_USER, 1000, WM_LBUTTONDOWN);

    const auto calls = standin::NotifyIconCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].tip, c.texts.tip);
    EXPECT_EQ(calls[1].tip, c.texts.taken);
    EXPECT_EQ(calls[1].infoTitle, c.texts.tip);
    EXPECT_EQ(calls[1].info, c.texts.balloon);
    EXPECT_EQ(calls[2].tip, c.texts.serving);
    ASSERT_EQ(standin::MenuResource(109).size(), 1u);
    EXPECT_EQ(standin::MenuResource(109)[0].text, c.texts.popup);
    ASSERT_EQ(standin::ShownMenus().size(), 1u);
    ASSERT_EQ(standin::ShownMenus()[0].entries.size(), 2u);
    EXPECT_EQ(standin::ShownMenus()[0].entries[0].text, c.texts.openLog);
    EXPECT_EQ(standin::ShownMenus()[0].entries[0].id, kOpenLogFolder);
    EXPECT_EQ(standin::ShownMenus()[0].entries[1].text, c.texts.exit);
    EXPECT_EQ(standin::ShownMenus()[0].entries[1].id, kExit);
    DestroyWindow(hwnd_);
  }
}

TEST_F(TrayTest, ATextThatDoesNotLoadLeavesTheTipEmptyAndIsLogged) {
  standin::FailCall("LoadStringW", ERROR_RESOURCE_NAME_NOT_FOUND);
  testing::internal::CaptureStdout();
  orvi::AddTrayIcon();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "LoadString 201 failed: 1814\n");
  ASSERT_EQ(standin::TrayIcons().size(), 1u);
  EXPECT_EQ(standin::TrayIcons()[0].tip, L"");
}

}  // namespace
