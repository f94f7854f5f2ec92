// The stand-in's files and device files: directory errors, creation modes,
// reads and writes, handle release, and the one read of a USB device path.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/win32.h"
#include "standin/control.h"
#include "standin/control_files.h"

namespace {

const char kDevice[] = "\\\\?\\usb#vid_8888&pid_0026&mi_02#7&1&0&0002#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override { standin::Reset(); }
  void TearDown() override { EXPECT_EQ(standin::OpenHandleCount(), 0u) << standin::DescribeOpenHandles(); }
};

TEST_F(FilesTest, CreateDirectoryReportsWindowsErrors) {
  struct Case {
    const char* path;
    BOOL result;
    DWORD error;
  };
  const Case cases[] = {
      {"C:\\ProgramData", TRUE, 0},
      {"C:\\ProgramData", FALSE, ERROR_ALREADY_EXISTS},
      {"C:\\ProgramData\\ORVI\\", TRUE, 0},
      {"C:\\Missing\\ORVI", FALSE, ERROR_PATH_NOT_FOUND},
      {"C:\\ProgramData\\a?b", FALSE, ERROR_INVALID_NAME},
      {"relative", FALSE, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(CreateDirectoryA(c.path, nullptr), c.result) << c.path;
    if (!c.result) {
      EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(standin::MapPath(std::string("C:\\ProgramData\\ORVI"))));
}

TEST_F(FilesTest, MoveAndDeleteFollowWindowsRules) {
  ASSERT_TRUE(CreateDirectoryA("C:\\D", nullptr));
  auto write = [](const char* path, const char* text) {
    std::ofstream(standin::MapPath(std::string(path)), std::ios::binary) << text;
  };
  auto read = [](const char* path) {
    std::ifstream in(standin::MapPath(std::string(path)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  write("C:\\D\\a", "A");
  write("C:\\D\\b", "B");
  EXPECT_FALSE(MoveFileExA("C:\\D\\a", "C:\\D\\b", 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(MoveFileExA("C:\\D\\a", "C:\\D\\b", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(read("C:\\D\\b"), "A");
  EXPECT_FALSE(MoveFileExA("C:\\D\\a", "C:\\D\\c", 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  HANDLE held = CreateFileA("C:\\D\\b", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(MoveFileExA("C:\\D\\b", "C:\\D\\c", 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(DeleteFileA("C:\\D\\b"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(held);
  EXPECT_TRUE(DeleteFileA("C:\\D\\b"));
  EXPECT_FALSE(DeleteFileA("C:\\D\\b"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// ANSI paths are code page 936: D5 5C is one character (誠), not a separator.
TEST_F(FilesTest, AnsiPathsSplitOnlyAtWholeCharacters) {
  ASSERT_TRUE(CreateDirectoryA("C:\\D", nullptr));
  HANDLE h = CreateFileA("C:\\D\\\xD5\x5C.ini", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_EQ(standin::MapPath(std::string("C:\\D\\\xD5\x5C.ini")).filename().string(), "\xD5\x5C.ini");
  EXPECT_EQ(GetFileAttributesA("C:\\D\\\xD5\x5C.ini"), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  // A trail byte 7C is no "|" either.
  EXPECT_TRUE(CreateDirectoryA("C:\\D\\\x81\x7C", nullptr));
}

TEST_F(FilesTest, CreateAlwaysReplacesAndOpenExistingReads) {
  ASSERT_TRUE(CreateDirectoryA("C:\\D", nullptr));
  HANDLE h = CreateFileA("C:\\D\\f.bin", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(h, "abcdef", 6, &written, nullptr));
  EXPECT_EQ(written, 6u);
  EXPECT_TRUE(CloseHandle(h));

  h = CreateFileA("c:\\D\\f.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(WriteFile(h, "xy", 2, &written, nullptr));
  char buffer[8] = {};
  DWORD read = 99;
  EXPECT_FALSE(ReadFile(h, buffer, sizeof buffer, &read, nullptr));  // opened for writing only
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(CloseHandle(h));

  h = CreateFileA("C:\\D\\f.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(std::string(buffer, read), "xy");
  EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(read, 0u);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(h));
}

TEST_F(FilesTest, CreateFileFailures) {
  ASSERT_TRUE(CreateDirectoryA("C:\\D", nullptr));
  struct Case {
    const char* path;
    DWORD disposition;
    DWORD error;
  };
  const Case cases[] = {
      {"C:\\D\\missing.bin", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {"C:\\Nowhere\\f.bin", CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {"C:\\D\\a:b.bin", CREATE_ALWAYS, ERROR_INVALID_NAME},
      {"C:\\D", CREATE_ALWAYS, ERROR_ACCESS_DENIED},
      {"\\\\?\\usb#not-installed", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(CreateFileA(c.path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr),
              INVALID_HANDLE_VALUE)
        << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
  standin::FailCall("CreateFileA", ERROR_SHARING_VIOLATION, 1);
  EXPECT_EQ(CreateFileA("C:\\D\\f.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
}

TEST_F(FilesTest, DeviceGivesItsDataOncePerHandle) {
  std::vector<unsigned char> block(300);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i);
  standin::InstallDeviceFile(kDevice, block);
  std::string upper = kDevice;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  for (int round = 0; round < 2; ++round) {
    HANDLE h = CreateFileA(upper.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    unsigned char buffer[255] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(read, 255u);
    EXPECT_EQ(buffer[254], 254);
    EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(CloseHandle(h));
  }
  EXPECT_EQ(standin::DeviceOpenCount(kDevice), 2);

  standin::InstallDeviceFile(kDevice, {1, 2, 3});
  HANDLE h = CreateFileA(kDevice, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  unsigned char buffer[255] = {};
  DWORD read = 0;
  EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(read, 3u);
  CloseHandle(h);

  standin::FailDeviceOpen(kDevice, ERROR_ACCESS_DENIED);
  EXPECT_EQ(CreateFileA(kDevice, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  standin::RemoveDeviceFile(kDevice);
  EXPECT_EQ(CreateFileA(kDevice, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace

namespace {

struct ShareCase {
  DWORD firstAccess, firstShare, secondAccess, secondShare;
  bool secondOpens;
};

// Two handles of one file agree only when each allows what the other does.
TEST_F(FilesTest, ShareModesKeepHandlesOfOneFileApart) {
  const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
  const ShareCase cases[] = {
      {R, SR, R, SR, true},         {R, SR | SW, W, SR, true},  {R, 0, R, SR | SW, false},
      {W, SR, W, SR | SW, false},   {R, SR, R | W, SR | SW, false},
      {R | W, SR | SW, R, SR, false},  // the second does not allow the first's writing
  };
  std::filesystem::create_directories(standin::MapPath(std::string("C:\\Data")));
  for (const ShareCase& c : cases) {
    HANDLE first = CreateFileW(L"C:\\Data\\f.bin", c.firstAccess, c.firstShare, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    HANDLE second = CreateFileW(L"C:\\Data\\f.bin", c.secondAccess, c.secondShare, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens) << c.firstAccess << "/" << c.firstShare << " then "
                                                             << c.secondAccess << "/" << c.secondShare;
    if (second == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    } else {
      CloseHandle(second);
    }
    CloseHandle(first);
  }
}

TEST_F(FilesTest, ADeleteOnCloseFileGoesWithItsLastHandleAndCannotBeDeletedBefore) {
  std::filesystem::create_directories(standin::MapPath(std::string("C:\\Data")));
  const auto mapped = standin::MapPath(std::string("C:\\Data\\t.tmp"));
  HANDLE h = CreateFileW(L"C:\\Data\\t.tmp", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "abc", 3, &n, nullptr));
  EXPECT_EQ(GetFileSize(h, nullptr), 3u);
  EXPECT_EQ(SetFilePointer(h, 1, nullptr, FILE_BEGIN), 1u);
  char got[4] = {};
  EXPECT_TRUE(ReadFile(h, got, 3, &n, nullptr));
  EXPECT_EQ(std::string(got, n), "bc");
  EXPECT_FALSE(DeleteFileW(L"C:\\Data\\t.tmp"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(_wfopen(L"C:\\Data\\t.tmp", L"rb"), nullptr);
  EXPECT_TRUE(std::filesystem::exists(mapped));
  CloseHandle(h);
  EXPECT_FALSE(std::filesystem::exists(mapped));
  EXPECT_FALSE(DeleteFileW(L"C:\\Data\\t.tmp"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// A read-only file (here: one without its owner's write permission) can be
// read but neither written, replaced nor deleted; a new file of its name
// cannot be created.
TEST_F(FilesTest, AReadOnlyFileIsReadButNeverWrittenOrDeleted) {
  ASSERT_TRUE(CreateDirectoryA("C:\\D", nullptr));
  const auto file = standin::MapPath(std::string("C:\\D\\r.bin"));
  std::ofstream(file, std::ios::binary) << "kept";
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  EXPECT_EQ(GetFileAttributesA("C:\\D\\r.bin"), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  const struct {
    DWORD access, disposition, error;
  } cases[] = {
      {GENERIC_WRITE, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {GENERIC_READ, CREATE_ALWAYS, ERROR_ACCESS_DENIED},
      {GENERIC_READ, TRUNCATE_EXISTING, ERROR_ACCESS_DENIED},
      {GENERIC_READ | GENERIC_WRITE, CREATE_NEW, ERROR_FILE_EXISTS},
      {GENERIC_READ, OPEN_EXISTING, NO_ERROR},
  };
  for (const auto& c : cases) {
    HANDLE h = CreateFileW(L"C:\\D\\r.bin", c.access, FILE_SHARE_READ, nullptr, c.disposition, 0, nullptr);
    EXPECT_EQ(GetLastError(), c.error) << c.access << " " << c.disposition;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  EXPECT_FALSE(DeleteFileW(L"C:\\D\\r.bin"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
}

}  // namespace
