#include "app/app_context.h"

#include <cstddef>

namespace tolvane {

namespace {
constexpr std::size_t blocking_threads = 2;
// Commands are few and short; the extra threads are there for a backend
// that stops answering (a keyring, a network) while other commands go on.
constexpr std::size_t worker_threads = 2;
constexpr std::size_t max_worker_threads = 8;
// The automatic update and the page's two download commands.
constexpr std::size_t download_threads = 1;
constexpr std::size_t max_download_threads = 3;
}  // namespace

// The registry only stores its references to the pools, which are
// constructed right after it; they are first used when a command is
// dispatched.
AppContext::AppContext(TaskRunner& main, std::shared_ptr<FrontendState> frontend)
    : main(main),
      frontend(std::move(frontend)),
      commands(main, workers, downloads),
      blocking(blocking_threads),
      downloads(download_threads, max_download_threads),
      workers(worker_threads, max_worker_threads),
      printer(1) {}

}  // namespace tolvane

namespace tolvane {

void AppContext::emit_to_page(std::string event, const OrderedJson& payload) {
  main.post([this, event = std::move(event), text = to_reply(payload)] {
    if (page_sink_) page_sink_(event, text);
  });
}

}  // namespace tolvane
