#include "log_file/log_text.h"

#include <cstdio>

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

void AppendEscapedPiece(const std::string& piece, std::string& out) {
  for (char c : piece) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      out += c;
    } else if (c == '\t') {
      out += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    }
  }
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

LogEntry MakeLogEntry(const SYSTEMTIME& time, LogSource source, const std::string& text) {
  LogEntry entry{time, source, text.substr(0, kLogTextLimit), text.size()};
  return entry;
}

std::string LogTextToUtf8(const std::string& text, bool cut) {
  const size_t prefix = Utf8PrefixLength(text);
  if (prefix == text.size()) return text;
  if (cut && IsSplitSequence(text, prefix)) return text.substr(0, prefix);
  return Cp936ToUtf8(cut ? text.substr(0, Cp936WholeLength(text)) : text);
}

std::string LogLinePrefix(const SYSTEMTIME& time, LogSource source) {
  char prefix[80];
  const int n = std::snprintf(prefix, sizeof prefix, "%04u-%02u-%02u %02u:%02u:%02u.%03u [%s %lu] ",
                              unsigned{time.wYear}, unsigned{time.wMonth}, unsigned{time.wDay},
                              unsigned{time.wHour}, unsigned{time.wMinute}, unsigned{time.wSecond},
                              unsigned{time.wMilliseconds}, source.request ? "req" : "thread",
                              source.request ? source.request : static_cast<unsigned long>(source.thread));
  return std::string(prefix, n > 0 ? static_cast<size_t>(n) : 0);
}

void AppendLogLines(const LogEntry& entry, std::string& out) {
  const bool cut = entry.fullLength > entry.text.size();
  std::string text = LogTextToUtf8(entry.text, cut);
  if (cut) text += " [cut: " + std::to_string(entry.fullLength) + " bytes in all]";
  const std::string prefix = LogLinePrefix(entry.time, entry.source);
  size_t start = 0;
  do {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    size_t pieceEnd = end;
    if (pieceEnd > start && text[pieceEnd - 1] == '\r') --pieceEnd;  // a CR LF line end
    out += prefix;
    AppendEscapedPiece(text.substr(start, pieceEnd - start), out);
    out += "\r\n";
    start = end + 1;
  } while (start < text.size());
}

}  // namespace orvi
