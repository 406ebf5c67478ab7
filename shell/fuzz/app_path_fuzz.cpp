// The `app` scheme's request path, from the page (or anything it loads) to a
// file answer. A hot bundle is active and a file sits beside it: no path may
// reach that file, nor make the handler fail in any other way than with a
// status.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "frontend/builtin_store.h"
#include "frontend/request_handler.h"
#include "frontend/request_path.h"
#include "temp_dir.h"

namespace {

constexpr std::string_view outside_secret = "outside the bundle";

struct World {
  tolvane::testing::TempDir dir;
  tolvane::FrontendState state;
  World()
      : state("202612010000", dir.path() / "hot", tolvane::embedded_bundle(),
              tolvane::ActiveBundle{"202612090000", dir.path() / "hot" / "202612090000"}) {
    dir.write("hot/202612090000/index.html", "<!doctype html><title>hot</title>");
    dir.write("hot/202612090000/assets/app.js", "console.log('hot')");
    dir.write("hot/current.json", outside_secret);
    dir.write("secret.txt", outside_secret);
    dir.write("secret", outside_secret);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  const std::string_view uri_path(reinterpret_cast<const char*>(data), size);

  if (const auto path = tolvane::parse_request_path(uri_path)) {
    if (path->components.empty()) std::abort();
    for (const auto component : path->components) {
      if (component.empty() || component == "." || component == ".." ||
          component.find_first_of("/\\") != std::string_view::npos) {
        std::abort();
      }
    }
  }
  const auto response = tolvane::handle_request(world.state, uri_path);
  if (response.status != 200 && response.status != 400 && response.status != 404 && response.status != 500) {
    std::abort();
  }
  if (response.status == 200 && response.body_view() == outside_secret) std::abort();
  return 0;
}
