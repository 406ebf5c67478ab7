#pragma once
// libcurl, opened on the first download (see core/system_library.h).
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <expected>
#include <string>

#include "core/system_library.h"

#define TOLVANE_CURL_API(X)            \
  X(global_init, curl_global_init)     \
  X(easy_init, curl_easy_init)         \
  X(easy_setopt, curl_easy_setopt)     \
  X(easy_perform, curl_easy_perform)   \
  X(easy_getinfo, curl_easy_getinfo)   \
  X(easy_strerror, curl_easy_strerror) \
  X(easy_cleanup, curl_easy_cleanup)   \
  X(slist_append, curl_slist_append)   \
  X(slist_free_all, curl_slist_free_all)

namespace tolvane {

struct CurlApi {
  TOLVANE_CURL_API(TOLVANE_API_FIELD)
};

// The library, loaded and initialised once; or why it cannot be.
std::expected<const CurlApi*, std::string> curl_api();

}  // namespace tolvane
