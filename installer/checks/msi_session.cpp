#include "installer/checks/msi_session.h"

namespace orvi {

std::wstring Property(MSIHANDLE install, const wchar_t* name) {
  wchar_t none[1] = L"";
  DWORD size = 0;
  if (MsiGetPropertyW(install, name, none, &size) != ERROR_MORE_DATA) return L"";
  std::wstring value(size + 1, L'\0');
  size = static_cast<DWORD>(value.size());
  if (MsiGetPropertyW(install, name, value.data(), &size) != ERROR_SUCCESS) return L"";
  value.resize(size);
  return value;
}

void Report(MSIHANDLE install, INSTALLMESSAGE kind, const std::wstring& message) {
  PMSIHANDLE record = MsiCreateRecord(1);
  MsiRecordSetStringW(record, 0, L"[1]");
  MsiRecordSetStringW(record, 1, message.c_str());
  const UINT box = kind == INSTALLMESSAGE_ERROR     ? MB_OK | MB_ICONERROR
                   : kind == INSTALLMESSAGE_WARNING ? MB_OK | MB_ICONWARNING
                                                    : 0;
  MsiProcessMessage(install, INSTALLMESSAGE(kind | box), record);
}

}  // namespace orvi
