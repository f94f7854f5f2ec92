#include "log_file/log_text.h"

#include <cstdio>
#include <string_view>

namespace orvi {
namespace {

// The length of a UTF-8 sequence that starts with `lead`; 0 when it starts
// none.
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the longest prefix of `text` that is well-formed UTF-8
// (overlong forms and surrogates excluded).
size_t Utf8PrefixLength(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = SequenceLength(lead);
    if (length == 0 || i + length > text.size()) return i;
    for (size_t k = 1; k < length; ++k)
      if (!IsContinuation(static_cast<unsigned char>(text[i + k]))) return i;
    const auto second = length > 1 ? static_cast<unsigned char>(text[i + 1]) : 0;
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F))
      return i;
    i += length;
  }
  return i;
}

// Whether the bytes after a well-formed prefix are only the start of a
// sequence that a cut split.
bool IsSplitSequence(const std::string& text, size_t from) {
  const size_t rest = text.size() - from;
  if (rest == 0 || rest >= SequenceLength(static_cast<unsigned char>(text[from]))) return false;
  for (size_t k = from + 1; k < text.size(); ++k)
    if (!IsContinuation(static_cast<unsigned char>(text[k]))) return false;
  return true;
}

// Code page 936 is one byte below 0x80 and two from a lead byte on; a lead
// byte left alone at the end of a cut text is dropped.
size_t Cp936WholeLength(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) i += static_cast<unsigned char>(text[i]) < 0x80 ? 1 : 2;
  return i > text.size() ? text.size() - 1 : text.size();
}

std::string EscapedBytes(const std::string& text) {
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
      continue;
    }
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02X", byte);
    out += escape;
  }
  return out;
}

std::string Cp936ToUtf8(const std::string& text) {
  if (text.empty()) return text;
  const int length = static_cast<int>(text.size());
  const int wideLength = MultiByteToWideChar(936, 0, text.data(), length, nullptr, 0);
  if (wideLength <= 0) return EscapedBytes(text);
  std::wstring wide(static_cast<size_t>(wideLength), L'\0');
  MultiByteToWideChar(936, 0, text.data(), length, wide.data(), wideLength);
  const int utf8Length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  if (utf8Length <= 0) return EscapedBytes(text);
  std::string utf8(static_cast<size_t>(utf8Length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, utf8.data(), utf8Length, nullptr, nullptr);
  return utf8;
}

bool IsControl(unsigned char byte) { return (byte < 0x20 && byte != '\t') || byte == 0x7F; }

void AppendEscapedPiece(std::string_view piece, std::string& out) {
  size_t from = 0;
  for (size_t i = 0; i < piece.size(); ++i) {
    const auto byte = static_cast<unsigned char>(piece[i]);
    if (!IsControl(byte)) continue;
    out.append(piece.substr(from, i - from));
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02X", byte);
    out += escape;
    from = i + 1;
  }
  out.append(piece.substr(from));
}

// Appends `value` in decimal with at least `width` digits.
void AppendNumber(unsigned long value, int width, std::string& out) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 || n < width);
  while (n > 0) out += digits[--n];
}

void AppendPrefix(const SYSTEMTIME& t, LogSource source, std::string& out) {
  AppendNumber(t.wYear, 4, out);
  out += '-';
  AppendNumber(t.wMonth, 2, out);
  out += '-';
  AppendNumber(t.wDay, 2, out);
  out += ' ';
  AppendNumber(t.wHour, 2, out);
  out += ':';
  AppendNumber(t.wMinute, 2, out);
  out += ':';
  AppendNumber(t.wSecond, 2, out);
  out += '.';
  AppendNumber(t.wMilliseconds, 3, out);
  out += source.request ? " [req " : " [thread ";
  AppendNumber(source.request ? source.request : source.thread, 1, out);
  out += "] ";
}

}  // namespace

std::string FormatText(const char* format, va_list args) {
  va_list sizing;
  va_copy(sizing, args);
  const int length = std::vsnprintf(nullptr, 0, format, sizing);
  va_end(sizing);
  if (length <= 0) return std::string();
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(length));
  return text;
}

LogEntry MakeLogEntry(const FILETIME& time, LogSource source, const std::string& text) {
  return LogEntry{time, source, text.size() > kLogTextLimit ? text.substr(0, kLogTextLimit) : text, text.size()};
}

SYSTEMTIME LocalClock::LocalTime(const FILETIME& utc) {
  const auto units = [](const FILETIME& t) {
    return static_cast<int64_t>((uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime);
  };
  if (!known_) {
    FILETIME local;
    known_ = FileTimeToLocalFileTime(&utc, &local) != FALSE;
    if (known_) offset_ = units(local) - units(utc);
  }
  const auto shifted = static_cast<uint64_t>(units(utc) + offset_);
  const FILETIME local{static_cast<DWORD>(shifted & 0xFFFFFFFFu), static_cast<DWORD>(shifted >> 32)};
  SYSTEMTIME time{};
  FileTimeToSystemTime(&local, &time);
  return time;
}

std::string LogTextToUtf8(const std::string& text, bool cut) {
  const size_t prefix = Utf8PrefixLength(text);
  if (prefix == text.size()) return text;
  if (cut && IsSplitSequence(text, prefix)) return text.substr(0, prefix);
  return Cp936ToUtf8(cut ? text.substr(0, Cp936WholeLength(text)) : text);
}

std::string LogLinePrefix(const SYSTEMTIME& time, LogSource source) {
  std::string prefix;
  AppendPrefix(time, source, prefix);
  return prefix;
}

void AppendLogLines(const SYSTEMTIME& localTime, const LogEntry& entry, std::string& out) {
  const bool cut = entry.fullLength > entry.text.size();
  std::string converted;
  std::string_view text = entry.text;
  if (cut || Utf8PrefixLength(entry.text) != entry.text.size()) {
    converted = LogTextToUtf8(entry.text, cut);
    if (cut) converted += " [cut: " + std::to_string(entry.fullLength) + " bytes in all]";
    text = converted;
  }
  size_t start = 0;
  do {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    size_t pieceEnd = end;
    if (pieceEnd > start && text[pieceEnd - 1] == '\r') --pieceEnd;  // a CR LF line end
    AppendPrefix(localTime, entry.source, out);
    AppendEscapedPiece(text.substr(start, pieceEnd - start), out);
    out += "\r\n";
    start = end + 1;
  } while (start < text.size());
}

}  // namespace orvi
