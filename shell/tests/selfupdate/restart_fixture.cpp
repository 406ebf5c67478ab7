// Updates itself from ENDPOINT (trusting CA_FILE) and restarts into the new
// executable with the single argument "restarted".
#include <cstdio>
#include <filesystem>

#include "hotupdate/update_client.h"
#include "selfupdate/self_updater.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  tolvane::set_update_ca_file(argv[3]);
  tolvane::SelfUpdateConfig config;
  config.endpoint = argv[1];
  config.public_key = argv[2];
  config.current_version = "1.0.6";
  config.platform = "linux-x86_64";
  config.executable = std::filesystem::read_symlink("/proc/self/exe");
  if (auto done = tolvane::download_and_install(config, {}); !done) {
    std::fprintf(stderr, "%s\n", done.error().c_str());
    return 3;
  }
  const std::string failure =
      tolvane::restart_executable(config.executable, {config.executable.string(), "restarted"});
  std::fprintf(stderr, "%s\n", failure.c_str());
  return 4;
}
