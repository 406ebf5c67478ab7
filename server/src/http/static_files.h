#pragma once
// Serves the built UI folder to browsers: files as they are, hashed assets
// cached for a year, index.html never cached, and any other extension-less
// path answered with index.html so the page's router can take it.
#include <filesystem>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace tolvane::http {

void serve_static(const std::filesystem::path& root, const httplib::Request& request,
                  httplib::Response& response);

}  // namespace tolvane::http
