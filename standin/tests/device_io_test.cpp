// Overlapped reads on device paths: completed at once on a printer that
// answers, pending on one that never does until they are cancelled.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "platform/win32.h"
#include "standin/control.h"
#include "standin/control_device_io.h"
#include "standin/control_files.h"

namespace {

using namespace std::chrono_literals;

const char kAnswering[] = "\\\\?\\usb#vid_8888&pid_0026&mi_02#7&1&0&0001#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
const char kSilent[] = "\\\\?\\USB#VID_8888&PID_0026&MI_02#7&1&0&0002#{28D78FAD-5A12-11D1-AE5B-0000F803A8C2}";

HANDLE Open(const char* path) {
  return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_OVERLAPPED, nullptr);
}

class DeviceIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::Reset();
    standin::InstallDeviceFile(kAnswering, {1, 2, 3});
    standin::InstallSilentDevice(kSilent);
    overlapped_.hEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);  // set: ReadFile must reset it
  }
  void TearDown() override {
    CloseHandle(overlapped_.hEvent);
    EXPECT_EQ(standin::OpenHandleCount(), 0u) << standin::DescribeOpenHandles();
  }
  OVERLAPPED overlapped_{};
  unsigned char buffer_[8] = {};
};

TEST_F(DeviceIoTest, AnAnsweringDeviceCompletesTheReadAtOnce) {
  HANDLE device = Open(kAnswering);
  ASSERT_NE(device, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(ReadFile(device, buffer_, sizeof buffer_, nullptr, &overlapped_));
  EXPECT_EQ(WaitForSingleObject(overlapped_.hEvent, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  DWORD got = 99;
  EXPECT_TRUE(GetOverlappedResult(device, &overlapped_, &got, FALSE));
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(buffer_[2], 3);
  EXPECT_FALSE(CancelIoEx(device, &overlapped_));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));
  CloseHandle(device);
}

TEST_F(DeviceIoTest, ASilentDeviceLeavesTheReadPendingUntilItIsCancelled) {
  HANDLE device = Open(kSilent);
  HANDLE other = Open(kSilent);
  ASSERT_NE(device, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(ReadFile(device, buffer_, sizeof buffer_, nullptr, &overlapped_));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  EXPECT_EQ(WaitForSingleObject(overlapped_.hEvent, 50), static_cast<DWORD>(WAIT_TIMEOUT));
  DWORD got = 99;
  EXPECT_FALSE(GetOverlappedResult(device, &overlapped_, &got, FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_INCOMPLETE));
  EXPECT_EQ(standin::PendingDeviceReads(), 1u);

  EXPECT_FALSE(CancelIoEx(other, nullptr));  // another handle's reads are not its own
  EXPECT_EQ(standin::PendingDeviceReads(), 1u);
  auto waiter = std::async(std::launch::async, [&] {
    DWORD n = 99;
    BOOL ok = GetOverlappedResult(device, &overlapped_, &n, TRUE);
    return std::make_pair(ok, GetLastError());
  });
  EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
  EXPECT_TRUE(CancelIoEx(device, &overlapped_));
  auto [ok, error] = waiter.get();
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  EXPECT_EQ(standin::PendingDeviceReads(), 0u);
  EXPECT_EQ(buffer_[0], 0);
  CloseHandle(device);
  CloseHandle(other);
}

TEST_F(DeviceIoTest, ASynchronousReadOnASilentDeviceBlocksUntilReset) {
  HANDLE device = Open(kSilent);
  auto reader = std::async(std::launch::async, [&] {
    DWORD n = 0;
    return ReadFile(device, buffer_, sizeof buffer_, &n, nullptr);
  });
  EXPECT_EQ(reader.wait_for(100ms), std::future_status::timeout);
  CloseHandle(overlapped_.hEvent);
  standin::Reset();
  EXPECT_FALSE(reader.get());
  overlapped_.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

}  // namespace
