// Directories and files on the mapped drive, and device files that stand
// for attached USB printers. File handles are counted as HandleKind::File
// and released by CloseHandle through the registered closer. Handles of the
// same file obey each other's share modes, as Windows makes them.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "device_io_internal.h"
#include "standin/control.h"
#include "standin/control_files.h"
#include "standin/control_text.h"
#include "standin/files.h"
#include "standin/kernel.h"
#include "files_internal.h"

namespace fs = std::filesystem;

namespace {

struct Device {
  std::vector<unsigned char> data;
  DWORD openError = 0;  // non-zero: CreateFileA fails with it
  int opens = 0;
};

struct OpenFile {
  std::FILE* file = nullptr;   // null for a device
  std::string device;          // lower-case device path, for a device
  bool deviceRead = false;     // the one read of a device was made
  DWORD access = 0;
  long position = 0;
  fs::path path;               // the file on this machine, for a file
  DWORD share = 0;             // FILE_SHARE_* the opener allowed others
  bool deleteOnClose = false;
};

struct Files {
  std::mutex mutex;
  std::map<std::string, Device> devices;  // by lower-case path
  std::map<HANDLE, OpenFile> open;
};

Files& files() {
  static auto* f = new Files;
  return *f;
}

bool IsOpen(const Files& f, const fs::path& path) {
  for (const auto& [h, of] : f.open)
    if (of.file && of.path == path) return true;
  return false;
}

void CloseFile(HANDLE h) {
  Files& f = files();
  std::lock_guard<std::mutex> lock(f.mutex);
  auto it = f.open.find(h);
  if (it == f.open.end()) return;
  const OpenFile closed = it->second;
  if (closed.file) std::fclose(closed.file);
  f.open.erase(it);
  std::error_code ec;
  if (closed.deleteOnClose && !IsOpen(f, closed.path)) fs::remove(closed.path, ec);
}

// The DELETE standard right (not named here: DNS headers take the name).
constexpr DWORD kDeleteAccess = 0x00010000;

// The share flag another opener must have granted for this access.
DWORD SharesNeeded(DWORD access) {
  DWORD needed = 0;
  if (access & (GENERIC_READ | GENERIC_ALL)) needed |= FILE_SHARE_READ;
  if (access & (GENERIC_WRITE | GENERIC_ALL)) needed |= FILE_SHARE_WRITE;
  if (access & (kDeleteAccess | GENERIC_ALL)) needed |= FILE_SHARE_DELETE;
  return needed;
}

// Whether a new open with `access` and `share` agrees with every open
// handle of the file.
bool SharingAllows(const Files& f, const fs::path& path, DWORD access, DWORD share) {
  for (const auto& [h, of] : f.open) {
    if (!of.file || of.path != path) continue;
    if ((SharesNeeded(access) & ~of.share) != 0) return false;
    if ((SharesNeeded(of.access) & ~share) != 0) return false;
  }
  return true;
}

void ResetFiles() {
  Files& f = files();
  std::lock_guard<std::mutex> lock(f.mutex);
  for (auto& [h, of] : f.open) {
    if (of.file) std::fclose(of.file);
  }
  f.open.clear();
  f.devices.clear();
}
const bool registered = standin::RegisterResetHook(&ResetFiles) &&
                        standin::RegisterCloser(standin::HandleKind::File, &CloseFile);

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

bool IsDevicePath(const std::string& path) {
  return path.size() >= 4 && path[0] == '\\' && path[1] == '\\' && (path[2] == '?' || path[2] == '.') &&
         path[3] == '\\';
}

// Where a path of the drive lives here, or the error Windows gives for it.
std::optional<fs::path> Locate(const char* name, DWORD* error) {
  std::string path = name ? name : "";
  fs::path mapped = standin::MapPath(path);
  if (mapped.empty()) {
    *error = ERROR_PATH_NOT_FOUND;
    return std::nullopt;
  }
  if (standin::files_internal::HasInvalidNameCharacters(path)) {
    *error = ERROR_INVALID_NAME;
    return std::nullopt;
  }
  std::error_code ec;
  if (!fs::is_directory(mapped.parent_path(), ec)) {
    *error = ERROR_PATH_NOT_FOUND;
    return std::nullopt;
  }
  return mapped;
}

HANDLE Fail(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

// FILE_ATTRIBUTE_READONLY stands here as a file without its owner's write
// permission (the stand-in runs as root, whom the permission would not stop).
bool IsReadOnly(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  return !ec && fs::is_regular_file(status) && (status.permissions() & fs::perms::owner_write) == fs::perms::none;
}

HANDLE OpenDevice(const std::string& path, DWORD access) {
  Files& f = files();
  std::lock_guard<std::mutex> lock(f.mutex);
  auto it = f.devices.find(Lower(path));
  if (it == f.devices.end()) return Fail(ERROR_FILE_NOT_FOUND);
  if (it->second.openError != 0) return Fail(it->second.openError);
  ++it->second.opens;
  HANDLE h = standin::OpenHandle(standin::HandleKind::File);
  OpenFile of;
  of.device = it->first;
  of.access = access;
  f.open[h] = of;
  SetLastError(NO_ERROR);
  return h;
}

HANDLE OpenOnDrive(const fs::path& mapped, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  std::error_code ec;
  if (fs::is_directory(mapped, ec)) return Fail(ERROR_ACCESS_DENIED);
  Files& f = files();
  std::lock_guard<std::mutex> lock(f.mutex);
  if (!SharingAllows(f, mapped, access, share)) return Fail(ERROR_SHARING_VIOLATION);
  bool existed = fs::exists(mapped, ec);
  // CREATE_NEW fails for any file that exists, read-only or not.
  const bool writes = (access & (GENERIC_WRITE | GENERIC_ALL)) || disposition == CREATE_ALWAYS ||
                      disposition == TRUNCATE_EXISTING;
  if (existed && writes && disposition != CREATE_NEW && IsReadOnly(mapped)) return Fail(ERROR_ACCESS_DENIED);
  const char* mode = nullptr;
  switch (disposition) {
    case CREATE_NEW:
      if (existed) return Fail(ERROR_FILE_EXISTS);
      mode = "w+b";
      break;
    case CREATE_ALWAYS:
      mode = "w+b";
      break;
    case OPEN_EXISTING:
      if (!existed) return Fail(ERROR_FILE_NOT_FOUND);
      mode = (access & GENERIC_WRITE) ? "r+b" : "rb";
      break;
    case OPEN_ALWAYS:
      mode = existed ? ((access & GENERIC_WRITE) ? "r+b" : "rb") : "w+b";
      break;
    case TRUNCATE_EXISTING:
      if (!existed) return Fail(ERROR_FILE_NOT_FOUND);
      mode = "w+b";
      break;
    default:
      return Fail(ERROR_INVALID_PARAMETER);
  }
  std::FILE* file = std::fopen(mapped.c_str(), mode);
  if (file == nullptr) return Fail(ERROR_ACCESS_DENIED);
  HANDLE h = standin::OpenHandle(standin::HandleKind::File);
  OpenFile of;
  of.file = file;
  of.access = access;
  of.path = mapped;
  of.share = share;
  of.deleteOnClose = (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
  f.open[h] = of;
  bool reportsExisting = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
  SetLastError(reportsExisting ? ERROR_ALREADY_EXISTS : NO_ERROR);
  return h;
}

}  // namespace

static BOOL CreateDirectoryOnDrive(LPCSTR lpPathName) {
  DWORD error = 0;
  std::error_code ec;
  fs::path mapped = standin::MapPath(std::string(lpPathName ? lpPathName : ""));
  if (!mapped.empty() && fs::exists(mapped, ec)) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  auto located = Locate(lpPathName, &error);
  if (!located) {
    SetLastError(error);
    return FALSE;
  }
  if (!fs::create_directory(*located, ec)) {
    SetLastError(ec ? ERROR_ACCESS_DENIED : ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) {
  STANDIN_ENTER("CreateDirectoryA", FALSE);
  return CreateDirectoryOnDrive(lpPathName);
}

BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES) {
  STANDIN_ENTER("CreateDirectoryW", FALSE);
  if (lpPathName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return CreateDirectoryOnDrive(standin::WideToAnsi(lpPathName).c_str());
}

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                          HANDLE) {
  STANDIN_ENTER("CreateFileA", INVALID_HANDLE_VALUE);
  if (lpFileName == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (IsDevicePath(lpFileName)) return OpenDevice(lpFileName, dwDesiredAccess);
  DWORD error = 0;
  auto located = Locate(lpFileName, &error);
  if (!located) return Fail(error);
  return OpenOnDrive(*located, dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes);
}

HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                          HANDLE) {
  STANDIN_ENTER("CreateFileW", INVALID_HANDLE_VALUE);
  if (lpFileName == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  const std::string path = standin::WideToAnsi(lpFileName);
  DWORD error = 0;
  auto located = Locate(path.c_str(), &error);
  if (!located) return Fail(error);
  return OpenOnDrive(*located, dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes);
}

namespace {

// The existing file at a Windows path; else nothing, with the last error set.
std::optional<fs::path> ExistingFile(LPCSTR path) {
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  DWORD error = 0;
  auto located = Locate(path, &error);
  std::error_code ec;
  if (!located || !fs::is_regular_file(*located, ec)) {
    SetLastError(located ? ERROR_FILE_NOT_FOUND : error);
    return std::nullopt;
  }
  return located;
}

// A file that a handle holds without FILE_SHARE_DELETE cannot be deleted
// or moved (nor deleted when it is read-only).
bool DeletableLocked(Files& f, const fs::path& path) {
  if (SharingAllows(f, path, kDeleteAccess, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)) return true;
  SetLastError(ERROR_SHARING_VIOLATION);
  return false;
}

BOOL DeleteExisting(LPCSTR path) {
  auto located = ExistingFile(path);
  if (!located) return FALSE;
  Files& f = files();
  std::lock_guard<std::mutex> lock(f.mutex);
  if (!DeletableLocked(f, *located)) return FALSE;
  std::error_code ec;
  if (IsReadOnly(*located) || !fs::remove(*located, ec)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
  STANDIN_ENTER("DeleteFileW", FALSE);
  return DeleteExisting(lpFileName ? standin::WideToAnsi(lpFileName).c_str() : nullptr);
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
  STANDIN_ENTER("DeleteFileA", FALSE);
  return DeleteExisting(lpFileName);
}

// Files only, on the mapped drive. An existing target is replaced only with
// MOVEFILE_REPLACE_EXISTING, and not while a handle holds it.
static BOOL MoveExisting(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  auto from = ExistingFile(lpExistingFileName);
  if (!from) return FALSE;
  DWORD error = 0;
  auto to = lpNewFileName ? Locate(lpNewFileName, &error) : std::nullopt;
  if (!to) {
    SetLastError(lpNewFileName ? error : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Files& f = files();
  std::lock_guard<std::mutex> lock(f.mutex);
  if (!DeletableLocked(f, *from)) return FALSE;
  std::error_code ec;
  if (fs::exists(*to, ec)) {
    if (!(dwFlags & MOVEFILE_REPLACE_EXISTING)) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    if (fs::is_directory(*to, ec) || IsOpen(f, *to)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  fs::rename(*from, *to, ec);
  if (ec) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  STANDIN_ENTER("MoveFileExA", FALSE);
  return MoveExisting(lpExistingFileName, lpNewFileName, dwFlags);
}

BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
  STANDIN_ENTER("MoveFileExW", FALSE);
  const std::string from = lpExistingFileName ? standin::WideToAnsi(lpExistingFileName) : std::string();
  const std::string to = lpNewFileName ? standin::WideToAnsi(lpNewFileName) : std::string();
  return MoveExisting(lpExistingFileName ? from.c_str() : nullptr, lpNewFileName ? to.c_str() : nullptr, dwFlags);
}

// The open file behind `handle` when it was opened with `access`; else
// null with the thread's last error set, as WriteFile and ReadFile report.
static OpenFile* OpenForAccess(Files& f, HANDLE handle, DWORD access) {
  auto it = f.open.find(handle);
  if (it == f.open.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!(it->second.access & (access | GENERIC_ALL))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return &it->second;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED) {
  STANDIN_ENTER("WriteFile", FALSE);
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  Files& f = files();
  std::lock_guard<std::mutex> lock(f.mutex);
  OpenFile* found = OpenForAccess(f, hFile, GENERIC_WRITE);
  if (found == nullptr) return FALSE;
  OpenFile& of = *found;
  size_t written = nNumberOfBytesToWrite;
  if (of.file) {
    std::fseek(of.file, of.position, SEEK_SET);
    written = std::fwrite(lpBuffer, 1, nNumberOfBytesToWrite, of.file);
    const bool flushed = std::fflush(of.file) == 0;
    of.position += static_cast<long>(written);
    if (written < nNumberOfBytesToWrite || !flushed) {
      if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = static_cast<DWORD>(written);
      SetLastError(ERROR_DISK_FULL);
      return FALSE;
    }
  }
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = static_cast<DWORD>(written);
  return TRUE;
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped) {
  STANDIN_ENTER("ReadFile", FALSE);
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  Files& f = files();
  std::unique_lock<std::mutex> lock(f.mutex);
  OpenFile* found = OpenForAccess(f, hFile, GENERIC_READ);
  if (found == nullptr) return FALSE;
  OpenFile& of = *found;
  if (!of.file && standin::device_io::IsSilent(of.device)) {
    lock.unlock();
    return standin::device_io::ReadSilent(hFile, lpOverlapped);
  }
  size_t got = 0;
  if (of.file) {
    std::fseek(of.file, of.position, SEEK_SET);
    got = std::fread(lpBuffer, 1, nNumberOfBytesToRead, of.file);
    of.position += static_cast<long>(got);
  } else if (!of.deviceRead) {
    of.deviceRead = true;
    auto dev = f.devices.find(of.device);
    if (dev != f.devices.end()) {
      got = std::min<size_t>(nNumberOfBytesToRead, dev->second.data.size());
      if (got > 0) std::memcpy(lpBuffer, dev->second.data.data(), got);
    }
  }
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = static_cast<DWORD>(got);
  lock.unlock();
  if (lpOverlapped) standin::device_io::CompleteAtOnce(lpOverlapped, static_cast<DWORD>(got));
  return TRUE;
}

// Files here are far below 4 GB: the high parts are always 0.
DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh,
                            DWORD dwMoveMethod) {
  STANDIN_ENTER("SetFilePointer", INVALID_SET_FILE_POINTER);
  Files& f = files();
  std::lock_guard<std::mutex> lock(f.mutex);
  auto it = f.open.find(hFile);
  if (it == f.open.end() || it->second.file == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  OpenFile& of = it->second;
  long base = 0;
  if (dwMoveMethod == FILE_CURRENT) base = of.position;
  if (dwMoveMethod == FILE_END) {
    std::fseek(of.file, 0, SEEK_END);
    base = std::ftell(of.file);
  }
  const long target = base + lDistanceToMove;
  if (dwMoveMethod > FILE_END || target < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  of.position = target;
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = 0;
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(target);
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  STANDIN_ENTER("GetFileSize", INVALID_FILE_SIZE);
  Files& f = files();
  std::lock_guard<std::mutex> lock(f.mutex);
  auto it = f.open.find(hFile);
  if (it == f.open.end() || it->second.file == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  std::fseek(it->second.file, 0, SEEK_END);
  if (lpFileSizeHigh) *lpFileSizeHigh = 0;
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(std::ftell(it->second.file));
}

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
  STANDIN_ENTER("GetFileAttributesA", INVALID_FILE_ATTRIBUTES);
  std::string path = lpFileName ? lpFileName : "";
  if (IsDevicePath(path)) {
    Files& f = files();
    std::lock_guard<std::mutex> lock(f.mutex);
    if (f.devices.count(Lower(path))) return FILE_ATTRIBUTE_NORMAL;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD error = 0;
  auto located = Locate(lpFileName, &error);
  std::error_code ec;
  if (!located || !fs::exists(*located, ec)) {
    SetLastError(located ? ERROR_FILE_NOT_FOUND : error);
    return INVALID_FILE_ATTRIBUTES;
  }
  if (fs::is_directory(*located, ec)) return FILE_ATTRIBUTE_DIRECTORY;
  return IsReadOnly(*located) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}

namespace standin {

bool files_internal::HasInvalidNameCharacters(const std::string& ansiPath) {
  for (size_t i = 2; i < ansiPath.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(ansiPath[i]);
    if (standin::IsAnsiLeadByte(c)) {
      ++i;
    } else if (c < 32 || std::strchr("<>:\"|?*", c) != nullptr) {
      return true;
    }
  }
  return false;
}

bool files_internal::SharingAllows(const std::filesystem::path& path, DWORD access, DWORD share) {
  Files& f = files();
  std::lock_guard<std::mutex> lock(f.mutex);
  return ::SharingAllows(f, path, access, share);
}

void InstallDeviceFile(const std::string& devicePath, std::vector<unsigned char> readData) {
  Files& f = files();
  std::lock_guard<std::mutex> lock(f.mutex);
  Device& d = f.devices[Lower(devicePath)];
  d.data = std::move(readData);
  d.openError = 0;
}

void RemoveDeviceFile(const std::string& devicePath) {
  Files& f = files();
  std::lock_guard<std::mutex> lock(f.mutex);
  f.devices.erase(Lower(devicePath));
}

void FailDeviceOpen(const std::string& devicePath, DWORD error) {
  Files& f = files();
  std::lock_guard<std::mutex> lock(f.mutex);
  f.devices[Lower(devicePath)].openError = error;
}

int DeviceOpenCount(const std::string& devicePath) {
  Files& f = files();
  std::lock_guard<std::mutex> lock(f.mutex);
  auto it = f.devices.find(Lower(devicePath));
  return it == f.devices.end() ? 0 : it->second.opens;
}

}  // namespace standin
