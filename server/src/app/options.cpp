/*
 * Turns command-line words into Options, left to right, where each valued flag consumes the next
 * word. The first unknown word or bad value stops parsing with an error text. default_dist_dir is
 * consulted only when no non-empty --dist was given.
 */
#include "app/options.h"

#include <charconv>
#include <string_view>

namespace tolvane::app {

namespace {

std::filesystem::path default_dist_dir(const char* argv0) {
  // The build fixes the repository's UI folder; an installed copy looks
  // beside itself.
  std::error_code ec;
#ifdef TOLVANE_DIST_DIR
  std::filesystem::path built(TOLVANE_DIST_DIR);
  if (std::filesystem::is_directory(built, ec)) return built;
#endif
  // On Linux /proc/self/exe resolves to the running binary. When it cannot be read, argv[0] made
  // absolute is used instead.
  std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv0, ec);
  return exe.parent_path() / "dist-desktop";
}

}  // namespace

std::expected<Options, std::string> parse_options(int argc, char** argv) {
  Options options;
  bool have_db = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&]() -> std::expected<std::string, std::string> {
      if (i + 1 >= argc) return std::unexpected(std::string(arg) + " needs a value");
      return std::string(argv[++i]);
    };
    if (arg == "--demo") {
      options.demo = true;
    } else if (arg == "--db" || arg == "--port" || arg == "--host" || arg == "--dist" ||
               arg == "--releases") {
      auto v = value();
      if (!v) return std::unexpected(v.error());
      if (arg == "--db") {
        options.db_path = *v;
        // An empty --db value leaves have_db false, as if the flag were missing. A later --db
        // replaces an earlier one.
        have_db = !v->empty();
      } else if (arg == "--host") {
        options.host = *v;
      } else if (arg == "--dist") {
        options.dist_dir = *v;
      } else if (arg == "--releases") {
        options.releases_dir = *v;
      } else {
        // from_chars must consume the whole value, so "80x" and an empty value are rejected, as is
        // any number outside 0 to 65535.
        auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), options.port);
        if (ec != std::errc() || end != v->data() + v->size() || options.port < 0 || options.port > 65535)
          return std::unexpected("--port must be a number from 0 to 65535");
      }
    } else {
      return std::unexpected("unknown argument " + std::string(arg));
    }
  }
  if (!have_db) return std::unexpected(std::string("--db is required"));
  // An empty --dist value falls back to the default as well.
  if (options.dist_dir.empty()) options.dist_dir = default_dist_dir(argv[0]);
  return options;
}

}  // namespace tolvane::app
