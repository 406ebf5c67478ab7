/*
 * Maps a URL path onto the UI folder: resolve keeps the path under root and requires an existing
 * regular file, send_file reads it whole and sets type and caching, and serve_static picks a real
 * file, index.html for page routes, or a 404. index.html is never served through the file branch,
 * so it always goes out with no-store.
 */
#include "http/static_files.h"

#include <httplib.h>

#include <fstream>
#include <iterator>
#include <map>

namespace tolvane::http {

namespace {

std::string mime_type(const std::filesystem::path& file) {
  static const std::map<std::string, std::string> kTypes = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json; charset=utf-8"},
      {".webmanifest", "application/manifest+json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".mp3", "audio/mpeg"},
      {".wav", "audio/wav"},
      {".txt", "text/plain; charset=utf-8"},
      {".map", "application/json"},
  };
  // Looked up by exact extension, case-sensitively, so ".PNG" answers application/octet-stream.
  auto it = kTypes.find(file.extension().string());
  return it == kTypes.end() ? "application/octet-stream" : it->second;
}

bool read_file(const std::filesystem::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  // The whole file is read into memory.
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The file under `root` that `url_path` names, or empty when it would leave
// the folder or does not exist.
std::filesystem::path resolve(const std::filesystem::path& root, const std::string& url_path) {
  // relative_path drops the leading "/" and lexically_normal folds "..": "/a/../../etc" becomes
  // "../etc", whose leading ".." would climb above root and is refused.
  std::filesystem::path relative = std::filesystem::path(url_path).relative_path().lexically_normal();
  if (relative.empty() || *relative.begin() == "..") return {};
  std::filesystem::path file = root / relative;
  std::error_code ec;
  // The error_code form returns empty on a missing or unreadable path instead of throwing;
  // directories are refused too.
  if (!std::filesystem::is_regular_file(file, ec)) return {};
  return file;
}

void send_file(const std::filesystem::path& file, const std::string& cache_control,
               httplib::Response& response) {
  std::string content;
  if (!read_file(file, content)) {
    response.status = 500;
    response.set_content("读取文件失败", "text/plain; charset=utf-8");
    return;
  }
  response.set_header("Cache-Control", cache_control);
  response.set_content(content, mime_type(file).c_str());
}

}  // namespace

void serve_static(const std::filesystem::path& root, const httplib::Request& request,
                  httplib::Response& response) {
  const std::string& path = request.path;
  if (std::filesystem::path file = resolve(root, path); !file.empty() && file.filename() != "index.html") {
    bool hashed = path.starts_with("/assets/");
    // Files under /assets/ are cached for a year as immutable; all others are revalidated on each
    // use.
    send_file(file, hashed ? "public, max-age=31536000, immutable" : "no-cache", response);
    return;
  }
  // Extension-less paths such as "/orders/12" are page routes and get index.html; "/missing.png"
  // gets a 404.
  bool page_route = !std::filesystem::path(path).has_extension() || path.ends_with("/index.html");
  std::filesystem::path index = root / "index.html";
  std::error_code ec;
  if (!page_route || !std::filesystem::is_regular_file(index, ec)) {
    response.status = 404;
    // Separate texts tell an unbuilt UI folder from a missing file.
    response.set_content(page_route ? "界面文件尚未构建" : "文件不存在", "text/plain; charset=utf-8");
    return;
  }
  send_file(index, "no-store", response);
}

}  // namespace tolvane::http
