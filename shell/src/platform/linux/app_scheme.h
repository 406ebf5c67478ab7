#pragma once
#include <webkit2/webkit2.h>

#include <memory>

#include "core/task_runner.h"
#include "frontend/frontend_state.h"

namespace tolvane::linux_host {

inline constexpr const char* app_scheme = "app";
// The page's address on this host.
inline constexpr const char* app_origin_prefix = "app://localhost/";

// Registers the `app` scheme on `context` as a secure scheme. Every request
// is answered by the resource handler on a new thread of its own and
// finished on `main` (the GTK main thread).
void register_app_scheme(WebKitWebContext* context, std::shared_ptr<const FrontendState> frontend,
                         TaskRunner& main);

}  // namespace tolvane::linux_host
