/*
 * Builds the prefixed line before taking the static mutex, so the lock covers only the write and
 * the flush.
 */
#include "core/log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace tolvane {

void log_line(std::string_view text) {
  static std::mutex mutex;
  std::string line;
  line.reserve(text.size() + 12);
  line.append("[frontend] ").append(text).push_back('\n');
  std::lock_guard lock(mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace tolvane
