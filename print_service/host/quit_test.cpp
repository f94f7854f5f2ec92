// The built program, run as a child process on its real address: it serves
// 127.0.0.1:6780 and quits with 0 when asked to close, also while a request
// is in progress. On this machine SIGTERM/SIGINT stand for WM_CLOSE.
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "orvi_version.h"
#include "standin/control.h"
#include "support/raw_http.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
const int kPort = 6780;

const char kPreflight[] = "OPTIONS /ovapi/PrintImage HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";

const std::string kIconAdded =
    "NIM_ADD result=1 cbSize=956 uID=1000 uFlags=7 uCallbackMessage=1024 icon=107 tip=ORVI打印服务\n";
const std::string kServing =
    "NIM_MODIFY result=1 cbSize=956 uID=1000 uFlags=4 uCallbackMessage=0 icon=0 "
    "tip=ORVI打印服务 - 正在 127.0.0.1:6780 上服务\n";

class QuitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::Reset();
    // Port 6780 is shared by every check on this machine that runs the real
    // program; the Wine checks take the same lock.
    lock_ = open("/tmp/orvi-6780.lock", O_CREAT | O_RDWR, 0666);
    ASSERT_GE(lock_, 0);
    ASSERT_EQ(flock(lock_, LOCK_EX), 0);
    dir_ = fs::temp_directory_path() / ("orvi-quit-test-" + std::to_string(getpid()));
    fs::create_directories(dir_ / "drive");
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
    if (lock_ >= 0) close(lock_);
  }

  // Without a drive of the test's own, the program's stand-in makes one up
  // in the temporary directory. Copies started by one test share a logon
  // session of their own; `name` names the copy's shell log and output.
  pid_t Spawn(bool ownDrive, const std::string& name, const char* argument = nullptr) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("STANDIN_DRIVE_ROOT=", 0) != 0) env.emplace_back(*e);
    env.push_back("STANDIN_SHELL_LOG=" + (dir_ / (name + ".shell.log")).string());
    env.push_back("STANDIN_RESTART_LOG=" + (dir_ / (name + ".restart.log")).string());
    env.push_back("STANDIN_SESSION=quit-test-" + std::to_string(getpid()));
    if (ownDrive) env.push_back("STANDIN_DRIVE_ROOT=" + (dir_ / "drive").string());
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    std::string out = (dir_ / (name + ".stdout.txt")).string();
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char exe[] = ORVI_PRINT_SERVICE_EXE;
    std::string arg = argument ? argument : "";
    char* argv[] = {exe, argument ? arg.data() : nullptr, nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, exe, &files, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&files);
    return pid;
  }

  void Start(bool ownDrive = true, const char* argument = nullptr) {
    pid_ = Spawn(ownDrive, "first", argument);
    ASSERT_TRUE(WaitForPort()) << "nothing listens on 127.0.0.1:6780";
    ASSERT_TRUE(WaitForShellLog(kIconAdded + kServing));
  }

  bool WaitForPort() {
    for (int i = 0; i < 100; ++i) {
      if (test_support::CanConnect("127.0.0.1", kPort)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // The exit code, or -1 when the program did not end normally in time.
  int WaitForExit(std::chrono::milliseconds limit) { return WaitForExitOf(pid_, limit); }
  static int WaitForExitOf(pid_t& pid, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

  std::string ReadFile(const std::string& name) {
    std::ifstream in(dir_ / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string ShellLog(const std::string& copy = "first") { return ReadFile(copy + ".shell.log"); }

  // The tray is changed by the window's thread a moment after the server's.
  bool WaitForShellLog(const std::string& expected) {
    for (int i = 0; i < 100 && ShellLog() != expected; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return ShellLog() == expected;
  }


  int lock_ = -1;
  fs::path dir_;
  pid_t pid_ = -1;
};

const std::string kIconDeleted =
    "NIM_DELETE result=1 cbSize=956 uID=1000 uFlags=0 uCallbackMessage=0 icon=0 tip=\n";

TEST_F(QuitTest, ServesOnlyIPv4LoopbackAndQuitsOnCloseWithZero) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
    Start();
    std::string answer = test_support::RawExchange(kPort, kPreflight);
    EXPECT_EQ(answer.rfind("HTTP/1.1 204 No Content\r\n", 0), 0u) << answer;
    EXPECT_FALSE(test_support::CanConnect("::1", kPort));
    kill(pid_, sig);
    EXPECT_EQ(WaitForExit(std::chrono::seconds(3)), 0);
    EXPECT_EQ(ShellLog(), kIconAdded + kServing + kIconDeleted);
    fs::remove(dir_ / "first.shell.log");
  }
}

// An installer's Restart Manager closes the program before it replaces the
// file (SIGUSR1 here) and starts it again afterwards, by the registration.
TEST_F(QuitTest, TheRestartManagerClosesItAndCanStartItAgain) {
  Start();
  EXPECT_EQ(ReadFile("first.restart.log"), "flags=0xb commandLine=\n");
  kill(pid_, SIGUSR1);
  EXPECT_EQ(WaitForExit(std::chrono::seconds(3)), 0);
  EXPECT_EQ(ShellLog(), kIconAdded + kServing + kIconDeleted);
}

TEST_F(QuitTest, QuitsWhileARequestIsInProgress) {
  Start();
  test_support::RawConnection held(kPort);
  ASSERT_TRUE(held.connected());
  // A request whose body never completes keeps a worker reading for the
  // whole read time-out (5 s).
  held.Send("POST /ovapi/GetPrinters HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n{");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto start = std::chrono::steady_clock::now();
  kill(pid_, SIGTERM);
  EXPECT_EQ(WaitForExit(std::chrono::seconds(3)), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(ShellLog(), kIconAdded + kServing + kIconDeleted);
  EXPECT_TRUE(held.ClosedByServer(1000));
}

// Closing the program writes the whole log before it ends: its start, the
// request's lines and summary, its close. With the switch there is none.
TEST_F(QuitTest, ClosingWritesTheWholeLog) {
  const fs::path logFile = dir_ / "drive/C/Users/user/AppData/Local/ORVI/Logs/ORVIPrintService.log";
  Start(true, "--no-log-file");
  test_support::RawExchange(kPort, kPreflight);
  kill(pid_, SIGTERM);
  EXPECT_EQ(WaitForExit(std::chrono::seconds(3)), 0);
  EXPECT_FALSE(fs::exists(logFile));
  fs::remove(dir_ / "first.shell.log");

  Start();
  std::string answer = test_support::RawExchange(kPort, kPreflight);
  EXPECT_EQ(answer.rfind("HTTP/1.1 204 No Content\r\n", 0), 0u) << answer;
  kill(pid_, SIGTERM);
  EXPECT_EQ(WaitForExit(std::chrono::seconds(3)), 0);
  std::ifstream in(logFile, std::ios::binary);
  std::vector<std::string> texts;
  for (std::string line; std::getline(in, line);) texts.push_back(line.substr(line.find("] ") + 2));
  const std::vector<std::string> expected = {
      "ORVIPrintService " ORVI_VERSION " started.\r",
      "Serving on 127.0.0.1:6780.\r",
      "OPTIONS /ovapi/PrintImage origin=none queue=none copies=none body=0 answer=HTTP 204 time=0ms\r",
      "ORVIPrintService is closing.\r"};
  EXPECT_EQ(texts, expected);
}

TEST_F(QuitTest, TheDriveTheStandInMadeUpGoesWithTheProgram) {
  Start(/*ownDrive=*/false);
  const fs::path drive = fs::temp_directory_path() / ("standin-drive-" + std::to_string(pid_));
  const std::string body = "data:image/png;base64,AAAA";
  std::string answer = test_support::RawExchange(
      kPort, "POST /ovapi/PrintImage?printName=ORVI HTTP/1.1\r\nHost: 127.0.0.1\r\n"
             "Content-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
             "\r\nConnection: close\r\n\r\n" + body);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
  EXPECT_TRUE(fs::exists(drive)) << "the saved image should be under " << drive;
  kill(pid_, SIGTERM);
  EXPECT_EQ(WaitForExit(std::chrono::seconds(3)), 0);
  EXPECT_FALSE(fs::exists(drive));
}

// Another program holds 127.0.0.1:6780 when the service starts: the tray
// says so (with one balloon), the log says why, and the service answers
// within the retry interval once the port is free.
TEST_F(QuitTest, ATakenPortIsServedOnceItIsFree) {
  const int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);  // not the child's
  const int yes = 1;  // over the connections of earlier tests still in TIME_WAIT
  setsockopt(holder, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  // (a listener, as another program would hold the port)
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(kPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  ASSERT_EQ(listen(holder, 1), 0);
  pid_ = Spawn(true, "first");
  const std::string taken =
      "NIM_MODIFY result=1 cbSize=956 uID=1000 uFlags=20 uCallbackMessage=0 icon=0 "
      "tip=ORVI打印服务 - 端口 6780 被占用，正在重试 balloon=ORVI打印服务: "
      "端口 6780 已被其他程序占用。打印服务每 2 秒重试一次，端口空闲后即开始服务。\n";
  EXPECT_TRUE(WaitForShellLog(kIconAdded + taken)) << ShellLog();
  close(holder);
  const auto freed = std::chrono::steady_clock::now();
  EXPECT_TRUE(WaitForPort());
  EXPECT_LT(std::chrono::steady_clock::now() - freed, std::chrono::seconds(3));
  EXPECT_TRUE(WaitForShellLog(kIconAdded + taken + kServing)) << ShellLog();
  EXPECT_EQ(ReadFile("first.stdout.txt"),
            "Cannot listen on 127.0.0.1:6780: socket error 98; trying again every 2000 ms.\n"
            "Serving on 127.0.0.1:6780.\n");
}

// A second copy in the same logon session leaves at once, without an icon.
TEST_F(QuitTest, ASecondCopyLeavesTheFirstServing) {
  Start();
  pid_t second = Spawn(true, "second");
  EXPECT_EQ(WaitForExitOf(second, std::chrono::seconds(3)), 0);
  EXPECT_EQ(ShellLog("second"), "");
  EXPECT_EQ(ShellLog(), kIconAdded + kServing);
  std::string answer = test_support::RawExchange(kPort, kPreflight);
  EXPECT_EQ(answer.rfind("HTTP/1.1 204 No Content\r\n", 0), 0u) << answer;
}

}  // namespace
