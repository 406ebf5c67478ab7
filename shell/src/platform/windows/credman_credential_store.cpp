/*
 * Keeps the single remembered password in the Windows Credential Manager as one generic
 * credential, whose target name comes from the product identifier. store_secret writes the number
 * as the user name and the password bytes as the blob, which overwrites any earlier entry under
 * that target. read_secret returns the password only when the stored user name matches the number
 * asked for. clear_secret deletes the entry. Failures come back as the system's own message
 * followed by the numeric code.
 */
#include "platform/windows/credman_credential_store.h"

// clang-format off
#include <windows.h>
#include <wincred.h>
// clang-format on

#include <memory>
#include <string>

#include "core/product.h"
#include "credential/system_credential_store.h"

namespace tolvane {

namespace {

std::wstring widen(std::string_view text) {
  if (text.empty()) return {};
  // The first call, with no buffer, returns the number of UTF-16 units needed; the second call
  // fills a string of exactly that size.
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr,
                      nullptr);
  return utf8;
}

struct LocalFreeDeleter {
  void operator()(wchar_t* text) const { LocalFree(text); }
};

// The system's own message for `code`, in the user's language.
std::string system_text(DWORD code) {
  wchar_t* raw = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&raw), 0, nullptr);
  std::unique_ptr<wchar_t, LocalFreeDeleter> owned(raw);
  // When FormatMessageW fails, raw stays null and length is 0, so only the parenthesised code is
  // left in the result.
  std::wstring_view message(raw != nullptr ? raw : L"", length);
  // Trailing spaces and line breaks are trimmed, so the code follows the text directly, as
  // "<message> (<code>)".
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
    message.remove_suffix(1);
  }
  std::string text = narrow(message);
  if (!text.empty()) text += ' ';
  text += '(';
  text += std::to_string(code);
  text += ')';
  return text;
}

struct CredentialDeleter {
  void operator()(CREDENTIALW* credential) const { CredFree(credential); }
};

}  // namespace

const wchar_t* credman_target_name() {
  // Built on the first call; the returned pointer points into a function-local static and stays
  // valid until the process ends.
  static const std::wstring name = widen(std::string(product::identifier) + "/remembered-password");
  return name.c_str();
}

std::expected<std::optional<std::string>, std::string> CredmanCredentialStore::read_secret(
    std::string_view mobile) {
  CREDENTIALW* raw = nullptr;
  if (!CredReadW(credman_target_name(), CRED_TYPE_GENERIC, 0, &raw)) {
    const DWORD code = GetLastError();
    // No entry at all means no password is remembered, which is not an error.
    if (code == ERROR_NOT_FOUND) return std::nullopt;
    return std::unexpected(system_text(code));
  }
  const std::unique_ptr<CREDENTIALW, CredentialDeleter> credential(raw);
  // One entry serves every number, so a credential stored for a different number reads as nothing
  // remembered.
  if (credential->UserName == nullptr || narrow(credential->UserName) != mobile) return std::nullopt;
  // The blob holds the password's raw bytes with no terminator, so its size gives the string's
  // length.
  return std::string(reinterpret_cast<const char*>(credential->CredentialBlob),
                     credential->CredentialBlobSize);
}

std::expected<void, std::string> CredmanCredentialStore::store_secret(std::string_view mobile,
                                                                      std::string_view password) {
  std::wstring user = widen(mobile);
  // A local copy gives CredentialBlob a writable buffer that can be wiped after the write.
  std::string blob(password);
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = const_cast<wchar_t*>(credman_target_name());
  credential.UserName = user.data();
  credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
  credential.CredentialBlob = reinterpret_cast<BYTE*>(blob.data());
  credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
  const bool written = CredWriteW(&credential, 0) != FALSE;
  // The code is taken before SecureZeroMemory runs, while GetLastError still reflects CredWriteW.
  const DWORD code = written ? ERROR_SUCCESS : GetLastError();
  // The copy handed to the system leaves no trace in freed memory.
  SecureZeroMemory(blob.data(), blob.size());
  if (!written) return std::unexpected(system_text(code));
  return {};
}

std::expected<void, std::string> CredmanCredentialStore::clear_secret() {
  if (!CredDeleteW(credman_target_name(), CRED_TYPE_GENERIC, 0)) {
    const DWORD code = GetLastError();
    // Deleting an entry that does not exist counts as success, so clearing twice is harmless.
    if (code != ERROR_NOT_FOUND) return std::unexpected(system_text(code));
  }
  return {};
}

std::unique_ptr<CredentialStore> make_system_credential_store() {
  return std::make_unique<CredmanCredentialStore>();
}

}  // namespace tolvane
