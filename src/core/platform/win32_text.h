/*
 * UTF-16 text from the system becomes UTF-8, and a Windows error code becomes its system message
 * as one trimmed line, both inline for the Windows implementations.
 */
#pragma once

// Only for the Windows implementations of the platform services.
#include <windows.h>

#include <string>
#include <string_view>

namespace vantorel::platform {

inline std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  // With no output buffer the call only measures the UTF-8 byte count; a failure gives zero, and
  // the result is then an empty string.
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                          nullptr, nullptr);
  }
  return out;
}

// The system's own wording of an error code, for a diagnostic line.
inline std::string ErrorText(DWORD code) {
  wchar_t* text = nullptr;
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address
  // through the pointer, hence the cast of &text; LocalFree releases it.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out = length > 0 ? Utf8FromWide(std::wstring_view(text, length)) : std::string();
  if (text != nullptr) ::LocalFree(text);
  // System messages end in a line break, so trailing breaks and spaces are dropped to keep the
  // diagnostic on one line.
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) {
    out.pop_back();
  }
  return out.empty() ? "error " + std::to_string(code) : out;
}

}  // namespace vantorel::platform
