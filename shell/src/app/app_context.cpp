#include "app/app_context.h"

#include <cstddef>

namespace tolvane {

namespace {
constexpr std::size_t blocking_threads = 2;
constexpr std::size_t worker_threads = 2;
}  // namespace

// The registry only stores its reference to `workers`, which is constructed
// right after it; it is first used when a command is dispatched.
AppContext::AppContext(TaskRunner& main, std::shared_ptr<FrontendState> frontend)
    : main(main),
      frontend(std::move(frontend)),
      commands(main, workers),
      blocking(blocking_threads),
      workers(worker_threads) {}

}  // namespace tolvane

namespace tolvane {

void AppContext::emit_to_page(std::string event, const OrderedJson& payload) {
  main.post([this, event = std::move(event), text = to_reply(payload)] {
    if (page_sink_) page_sink_(event, text);
  });
}

}  // namespace tolvane
