#pragma once
// What an uploaded file is, judged by its first bytes only: the name and
// the type the client claims are never trusted.
#include <optional>
#include <string_view>

namespace tolvane::upload {

struct ImageKind {
  std::string_view extension;  // without the dot
  std::string_view content_type;
};

std::optional<ImageKind> sniff_image(std::string_view bytes);
std::optional<ImageKind> kind_of_extension(std::string_view extension);

}  // namespace tolvane::upload
