#pragma once
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// The operating system's protected per-user storage holding the one
// remembered sign-in password of this product. The entry names the phone
// number it belongs to, so a password is only ever handed back for that
// number. Failures carry the text the page shows, naming what failed and
// followed by the system's own text.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;

  // The password remembered for `mobile`; nullopt when none is remembered or
  // the remembered one belongs to another number.
  std::expected<std::optional<std::string>, std::string> read(std::string_view mobile);
  // Remembers `password` for `mobile`, replacing whatever was remembered,
  // also for another number.
  std::expected<void, std::string> store(std::string_view mobile, std::string_view password);
  // Forgets the remembered password, whichever number it belongs to. Nothing
  // remembered is not a failure.
  std::expected<void, std::string> clear();

 protected:
  // Backends answer the system's error text alone; the public methods above
  // say what failed and log it. They receive texts without NUL characters.
  virtual std::expected<std::optional<std::string>, std::string> read_secret(std::string_view mobile) = 0;
  virtual std::expected<void, std::string> store_secret(std::string_view mobile,
                                                        std::string_view password) = 0;
  virtual std::expected<void, std::string> clear_secret() = 0;
};

}  // namespace tolvane
