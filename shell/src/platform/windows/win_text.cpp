/*
 * Converts text between UTF-8 and UTF-16 for Windows calls and turns system error codes into
 * readable text. to_utf8 returns nothing for invalid UTF-16 instead of replacing the bad
 * characters. system_error_text uses that result to fall back to the bare code.
 */
#include "platform/windows/win_text.h"

#include <fmt/format.h>

namespace tolvane {

std::wstring to_wide(std::string_view text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::optional<std::string> to_utf8(std::wstring_view text) {
  if (text.empty()) return std::string();
  // With WC_ERR_INVALID_CHARS, an unpaired surrogate makes the call return 0 instead of being
  // replaced, so bad input can be told apart.
  const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(),
                                       static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), out.data(),
                      size, nullptr, nullptr);
  return out;
}

std::string system_error_text(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring_view text(buffer ? buffer : L"", length);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.remove_suffix(1);
  }
  auto utf8 = to_utf8(text);
  // Freed only after the conversion, because text points into buffer.
  if (buffer) LocalFree(buffer);
  // Example: when the system has no message for the code, or it fails to convert, the result is
  // "错误代码 " followed by the code alone.
  if (!utf8 || utf8->empty()) return fmt::format("错误代码 {}", code);
  return fmt::format("{}（错误代码 {}）", *utf8, code);
}

}  // namespace tolvane
