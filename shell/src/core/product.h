#pragma once
#include <string>
#include <string_view>

// Values fixed when the shell is built. The two addresses and the key can be
// overridden at configure time (see shell/CMakeLists.txt); the defaults are
// the maker's own.
namespace tolvane::product {

inline constexpr std::string_view name = "Tolvane";
inline constexpr std::string_view version = "1.0.6";
inline constexpr std::string_view description = "Tolvane 桌面客户端";
inline constexpr std::string_view identifier = "app.tolvane.desktop";
// Fixed text: not derived from `version`.
inline constexpr std::string_view update_user_agent = "TolvaneStoreAdmin/1.0.6";

std::string_view default_update_base();
std::string_view updater_endpoint();
std::string_view updater_public_key();
// "linux-x86_64", "windows-x86_64", ...
std::string_view platform();

// TOLVANE_DESKTOP_UPDATE_BASE with trailing "/" removed, or the default when
// it is unset, not valid UTF-8 or empty after trimming. Read at every call.
std::string update_base();
// True while TOLVANE_DESKTOP_UPDATE_BASE is set (plain http is then allowed).
bool update_base_overridden();

}  // namespace tolvane::product
