#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/platform_dirs.h"

namespace tolvane {

// The store service the page talks to, so a counter on another machine can
// point at a shared service without a rebuild. Read once at start:
// TOLVANE_SERVICE_ADDRESS, else the first line of the file
// <user config folder>/app.tolvane.desktop/service-address, else the local
// service. Only an http:// or https:// address with a host is taken (trailing
// "/" removed); anything else falls back to the next source.
inline constexpr std::string_view kDefaultServiceAddress = "http://127.0.0.1:8787";

std::filesystem::path service_address_file(const std::filesystem::path& config_dir);
std::optional<std::string> usable_service_address(std::string_view text);
std::string determine_service_address(const PlatformDirs& dirs);

}  // namespace tolvane
