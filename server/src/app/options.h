#pragma once
#include <expected>
#include <filesystem>
#include <string>

namespace tolvane::app {

struct Options {
  std::string db_path;
  int port = 8787;
  std::string host = "127.0.0.1";
  bool demo = false;
  std::filesystem::path dist_dir;
  std::filesystem::path releases_dir;
};

inline constexpr const char* kUsage =
    "usage: tolvane-server --db PATH --port N [--host 127.0.0.1] [--demo] [--dist DIR] [--releases DIR]";

// Without --dist the UI folder is the build's dist-desktop, else the one
// beside the executable.
std::expected<Options, std::string> parse_options(int argc, char** argv);

}  // namespace tolvane::app
