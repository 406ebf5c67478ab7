/*
 * Checks how a service address is trimmed and validated, and that the environment variable beats
 * the config file, which beats the default local service.
 */
#include "app/service_address.h"

#include <gtest/gtest.h>

#include "env_guard.h"
#include "temp_dir.h"

namespace tolvane {
namespace {

using testing_env::EnvGuard;

// Only user_config_dir matters here; user_data_dir reports no folder.
struct ConfigDirs final : PlatformDirs {
  std::optional<std::filesystem::path> config;
  std::optional<std::filesystem::path> user_data_dir() const override { return std::nullopt; }
  std::filesystem::path temp_dir() const override { return "/tmp"; }
  std::optional<std::filesystem::path> user_config_dir() const override { return config; }
};

TEST(ServiceAddress, TakesOnlyAnHttpAddressWithAHost) {
  struct Case {
    std::string_view text;
    std::optional<std::string> expected;
  };
  // Surrounding whitespace, including a carriage return, and trailing slashes are trimmed. The
  // scheme must be http or https with a non-empty host, and a space or quote rejects the address.
  for (const Case& c : std::initializer_list<Case>{
           {"http://192.168.1.20:8787", "http://192.168.1.20:8787"},
           {"  https://store.example.com/ \r", "https://store.example.com"},
           {"https://store.example.com/base//", "https://store.example.com/base"},
           {"", std::nullopt},
           {"http://", std::nullopt},
           {"ftp://store.example.com", std::nullopt},
           {"192.168.1.20:8787", std::nullopt},
           {"http://a b", std::nullopt},
           {"http://x\"onload=1", std::nullopt},
           {"http://\xff\xfe", std::nullopt},
       })
    EXPECT_EQ(usable_service_address(c.text), c.expected) << c.text;
}

TEST(ServiceAddress, EnvironmentBeatsTheFileWhichBeatsTheLocalService) {
  testing::TempDir dir;
  ConfigDirs dirs;
  dirs.config = dir.path();
  EnvGuard unset("TOLVANE_SERVICE_ADDRESS", std::nullopt);
  // With no variable and no file, the default is used.
  EXPECT_EQ(determine_service_address(dirs), kDefaultServiceAddress);

  // Only the file's first line counts; its trailing slash is dropped and "second line" is ignored.
  dir.write("app.tolvane.desktop/service-address", "https://store.example.com/\nsecond line\n");
  EXPECT_EQ(service_address_file(dir.path()), dir.path() / "app.tolvane.desktop" / "service-address");
  EXPECT_EQ(determine_service_address(dirs), "https://store.example.com");
  {
    EnvGuard set("TOLVANE_SERVICE_ADDRESS", "http://10.0.0.5:8787");
    EXPECT_EQ(determine_service_address(dirs), "http://10.0.0.5:8787");
  }
  {
    // A broken setting falls back to the next source, not to nothing.
    EnvGuard broken("TOLVANE_SERVICE_ADDRESS", "not an address");
    EXPECT_EQ(determine_service_address(dirs), "https://store.example.com");
  }
  // A line with no scheme is unusable, so the default is used rather than an empty address.
  dir.write("app.tolvane.desktop/service-address", "store.example.com\n");
  EXPECT_EQ(determine_service_address(dirs), kDefaultServiceAddress);
  // Without a config folder the file is not consulted at all.
  dirs.config.reset();
  EXPECT_EQ(determine_service_address(dirs), kDefaultServiceAddress);
}

}  // namespace
}  // namespace tolvane
