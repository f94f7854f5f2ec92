// Code page 936 conversions (glibc's iconv) and the two conversion calls.
#include <iconv.h>

#include <cstring>
#include <string>
#include <type_traits>

#include "standin/control.h"
#include "standin/control_text.h"
#include "standin/kernel.h"

namespace {

// A conversion descriptor opened on first use and closed with its holder.
// Most text the programs convert (queue names, paths) is ASCII, which needs
// none, and opening one costs more than converting a whole name.
class LazyIconv {
 public:
  LazyIconv(const char* to, const char* from) : to_(to), from_(from) {}
  ~LazyIconv() {
    if (cd_ != kNone) iconv_close(cd_);
  }
  LazyIconv(const LazyIconv&) = delete;
  LazyIconv& operator=(const LazyIconv&) = delete;
  iconv_t get() {
    if (cd_ == kNone) cd_ = iconv_open(to_, from_);
    return cd_;
  }

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  const char* to_;
  const char* from_;
  iconv_t cd_ = kNone;
};

template <typename Text>
bool IsAscii(const Text& text) {
  for (auto unit : text)
    if (static_cast<std::make_unsigned_t<decltype(unit)>>(unit) >= 0x80) return false;
  return true;
}

// Converts one unit at a time so that a unit without a mapping can be
// replaced instead of ending the conversion.
std::string ConvertWideToAnsi(const std::wstring& wide, bool* usedDefault) {
  LazyIconv cd("CP936", "WCHAR_T");
  std::string out;
  for (wchar_t w : wide) {
    char buf[8];
    char* in = reinterpret_cast<char*>(&w);
    size_t in_left = sizeof(wchar_t);
    char* dst = buf;
    size_t out_left = sizeof(buf);
    if (w < 0x80) {
      out += static_cast<char>(w);
    } else if (iconv(cd.get(), &in, &in_left, &dst, &out_left) == static_cast<size_t>(-1)) {
      out += '?';
      if (usedDefault) *usedDefault = true;
    } else {
      out.append(buf, sizeof(buf) - out_left);
    }
  }
  return out;
}

std::wstring ConvertAnsiToWide(const std::string& ansi) {
  LazyIconv cd("WCHAR_T", "CP936");
  std::wstring out;
  size_t i = 0;
  while (i < ansi.size()) {
    unsigned char b = static_cast<unsigned char>(ansi[i]);
    if (b < 0x80) {
      out += static_cast<wchar_t>(b);
      ++i;
      continue;
    }
    size_t len = (i + 1 < ansi.size()) ? 2 : 1;
    wchar_t w = 0;
    char* in = const_cast<char*>(ansi.data() + i);
    size_t in_left = len;
    char* dst = reinterpret_cast<char*>(&w);
    size_t out_left = sizeof(w);
    if (iconv(cd.get(), &in, &in_left, &dst, &out_left) == static_cast<size_t>(-1) || out_left != 0) {
      iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
      out += static_cast<wchar_t>(0xFFFD);
      i += 1;
    } else {
      out += w;
      i += len - in_left;
    }
  }
  return out;
}

}  // namespace

namespace standin {
std::wstring AnsiToWide(const std::string& ansi) { return ConvertAnsiToWide(ansi); }
std::string WideToAnsi(const std::wstring& wide, bool* usedDefault) {
  return ConvertWideToAnsi(wide, usedDefault);
}
}  // namespace standin

// Code pages CP_ACP (936 here) and CP_UTF8 are supported; lengths of -1 mean
// "up to and including the terminating zero", as documented.
int WINAPI WideCharToMultiByte(UINT CodePage, DWORD, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR,
                               LPBOOL lpUsedDefaultChar) {
  STANDIN_ENTER("WideCharToMultiByte", 0);
  if (lpWideCharStr == nullptr || cbMultiByte < 0 || cchWideChar == 0 || cchWideChar < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::wstring in = cchWideChar == -1 ? std::wstring(lpWideCharStr, std::wcslen(lpWideCharStr) + 1)
                                      : std::wstring(lpWideCharStr, static_cast<size_t>(cchWideChar));
  bool used = false;
  std::string out;
  if (CodePage == CP_ACP || CodePage == 936) {
    out = standin::WideToAnsi(in, &used);
  } else if (CodePage == CP_UTF8 && IsAscii(in)) {
    out.assign(in.begin(), in.end());
  } else if (CodePage == CP_UTF8) {
    iconv_t cd = iconv_open("UTF-8", "WCHAR_T");
    std::string buf(in.size() * 4 + 4, '\0');
    char* src = reinterpret_cast<char*>(in.data());
    size_t src_left = in.size() * sizeof(wchar_t);
    char* dst = buf.data();
    size_t dst_left = buf.size();
    iconv(cd, &src, &src_left, &dst, &dst_left);
    iconv_close(cd);
    out.assign(buf.data(), buf.size() - dst_left);
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (lpUsedDefaultChar) *lpUsedDefaultChar = used ? TRUE : FALSE;
  if (cbMultiByte == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<size_t>(cbMultiByte)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(lpMultiByteStr, out.data(), out.size());
  return static_cast<int>(out.size());
}

// UTF-8 to text; false for bytes that are not well-formed UTF-8.
static bool Utf8ToWide(const std::string& in, std::wstring& out) {
  if (IsAscii(in)) {
    out.assign(in.begin(), in.end());
    return true;
  }
  iconv_t cd = iconv_open("WCHAR_T", "UTF-8");
  std::wstring buf(in.size() + 1, L'\0');
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char* dst = reinterpret_cast<char*>(buf.data());
  size_t dst_left = buf.size() * sizeof(wchar_t);
  const bool ok = iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<size_t>(-1) && src_left == 0;
  iconv_close(cd);
  out.assign(buf.data(), buf.size() - dst_left / sizeof(wchar_t));
  return ok;
}

BOOL WINAPI IsDBCSLeadByte(BYTE TestChar) {
  STANDIN_ENTER("IsDBCSLeadByte", FALSE);
  return standin::IsAnsiLeadByte(TestChar) ? TRUE : FALSE;
}

// CP_UTF8 is read strictly: malformed bytes fail (as with
// MB_ERR_INVALID_CHARS) whatever the flags.
int WINAPI MultiByteToWideChar(UINT CodePage, DWORD, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
  STANDIN_ENTER("MultiByteToWideChar", 0);
  if (lpMultiByteStr == nullptr || cchWideChar < 0 || cbMultiByte == 0 || cbMultiByte < -1 ||
      (CodePage != CP_ACP && CodePage != 936 && CodePage != CP_UTF8)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string in = cbMultiByte == -1 ? std::string(lpMultiByteStr, std::strlen(lpMultiByteStr) + 1)
                                     : std::string(lpMultiByteStr, static_cast<size_t>(cbMultiByte));
  std::wstring out;
  if (CodePage == CP_UTF8) {
    if (!Utf8ToWide(in, out)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
  } else {
    out = standin::AnsiToWide(in);
  }
  if (cchWideChar == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<size_t>(cchWideChar)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::wmemcpy(lpWideCharStr, out.data(), out.size());
  return static_cast<int>(out.size());
}
