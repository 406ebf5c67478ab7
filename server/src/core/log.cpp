#include "core/log.h"

#include <cstdio>
#include <mutex>

#include <fmt/format.h>

namespace tolvane::core {

void log_line(std::string_view area, std::string_view text) {
  // The shared mutex keeps lines from different threads whole, and the flush makes each line
  // appear at once.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  fmt::print("[server] {} {}\n", area, text);
  std::fflush(stdout);
}

}  // namespace tolvane::core
