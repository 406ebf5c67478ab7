/*
 * Checks how a file name maps to a MIME type and the extension rule beneath it. Both tests are
 * tables, and each failing case prints the name it failed on.
 */
#include <gtest/gtest.h>

#include "frontend/mime.h"

namespace tolvane {
namespace {

// Extensions match without regard to case, so index.HTML and A.PNG map like their lower-case
// forms. a.js.map uses only its last extension. A name whose extension is empty, missing or
// unknown falls back to application/octet-stream, as with a., .png and LICENSE.
TEST(MimeType, StandardTableIgnoringCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.css", "text/css"},
      {"index.html", "text/html"},
      {"index.HTML", "text/html"},
      {"a.js", "text/javascript"},
      {"a.mjs", "text/javascript"},
      {"version.json", "application/json"},
      {"a.png", "image/png"},
      {"A.PNG", "image/png"},
      {"a.jpg", "image/jpeg"},
      {"a.jpeg", "image/jpeg"},
      {"a.gif", "image/gif"},
      {"logo.svg", "image/svg+xml"},
      {"favicon.ico", "image/x-icon"},
      {"ding.wav", "audio/wav"},
      {"ding.mp3", "audio/mpeg"},
      {"f.woff", "font/woff"},
      {"f.woff2", "font/woff2"},
      {"f.ttf", "font/ttf"},
      {"a.txt", "text/plain"},
      {"manifest.webmanifest", "application/manifest+json"},
      {"a.wasm", "application/wasm"},
      {"a.js.map", "application/json"},
      {"a.webp", "image/webp"},
      {"assets/dir.v2/LICENSE", "application/octet-stream"},
      {"a.unknownext", "application/octet-stream"},
      {"a.", "application/octet-stream"},
      {".png", "application/octet-stream"},
      {"a.averyveryverylongextension", "application/octet-stream"},
  };
  for (const auto& [name, mime] : cases) EXPECT_EQ(mime_type_for(name), mime) << name;
}

TEST(FileExtension, LastDotOfLastComponentUnlessFirst) {
  EXPECT_EQ(file_extension("a.b.js"), "js");
  // A backslash also separates components, so assets\a.css still yields css.
  EXPECT_EQ(file_extension("assets\\a.css"), "css");
  // A trailing dot gives an empty extension, which is not the same as no extension (std::nullopt).
  EXPECT_EQ(file_extension("a."), "");
  // A dot that starts the last component gives no extension.
  EXPECT_EQ(file_extension(".hidden"), std::nullopt);
  // Only the last component is searched, so the dot in dir.d is ignored.
  EXPECT_EQ(file_extension("dir.d/file"), std::nullopt);
  EXPECT_EQ(file_extension("member/list"), std::nullopt);
}

}  // namespace
}  // namespace tolvane
