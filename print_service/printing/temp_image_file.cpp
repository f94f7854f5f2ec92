#include "print_service/printing/temp_image_file.h"

#include <algorithm>

#include "print_service/printing/log_line.h"

namespace orvi {

namespace {
// WriteFile moves at most a DWORD at a time; smaller pieces keep each call
// short.
constexpr size_t kPieceBytes = 1 << 20;
}  // namespace

std::optional<std::wstring> TempImagePathFromDocuments(const std::wstring& documentsFolder) {
  std::wstring folder = documentsFolder;
  const size_t lastBackslash = folder.rfind(L'\\');
  if (lastBackslash != std::wstring::npos) folder.resize(lastBackslash + 1);
  std::wstring jpgFilePath = folder + L"\\tempOV.JPG";
  if (jpgFilePath.size() >= MAX_PATH) return std::nullopt;
  return jpgFilePath;
}

std::optional<std::wstring> TempImageFilePath() {
  WCHAR publicFolderPath[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, 0, publicFolderPath) != S_OK) {
    LogPrintf("Failed to retrieve Common Documents folder path.\n");
    return std::nullopt;
  }
  publicFolderPath[MAX_PATH - 1] = 0;
  std::optional<std::wstring> path = TempImagePathFromDocuments(publicFolderPath);
  if (!path) LogLine("Image file path is longer than MAX_PATH; not used.");
  return path;
}

bool HeldImageFile::Create(const std::wstring& path, const std::string& bytes) {
  Close();
  DeleteFileW(path.c_str());  // a file left behind, or a link someone put there
  // FILE_FLAG_DELETE_ON_CLOSE brings the right to delete with it.
  file_ = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (!held()) return false;
  for (size_t done = 0; done < bytes.size();) {
    const DWORD piece = static_cast<DWORD>(std::min(kPieceBytes, bytes.size() - done));
    DWORD written = 0;
    if (!WriteFile(file_, bytes.data() + done, piece, &written, nullptr) || written == 0) {
      const DWORD error = GetLastError();
      Close();
      SetLastError(error);
      return false;
    }
    done += written;
  }
  return true;
}

void HeldImageFile::Close() {
  if (held()) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
}

}  // namespace orvi
