/*
 * Recognises four image kinds from a file's leading byte signatures. sniff_image decides what an
 * upload is, and kind_of_extension maps a stored extension back to a kind so serving can compare
 * it with the file's bytes.
 */
#include "modules/upload/image_kind.h"

#include <array>

namespace tolvane::upload {

namespace {
constexpr ImageKind kPng{"png", "image/png"};
constexpr ImageKind kJpeg{"jpg", "image/jpeg"};
constexpr ImageKind kGif{"gif", "image/gif"};
constexpr ImageKind kWebp{"webp", "image/webp"};
}  // namespace

std::optional<ImageKind> sniff_image(std::string_view b) {
  using namespace std::string_view_literals;
  if (b.starts_with("\x89PNG\r\n\x1a\n"sv)) return kPng;
  if (b.starts_with("\xFF\xD8\xFF"sv)) return kJpeg;
  if (b.starts_with("GIF87a"sv) || b.starts_with("GIF89a"sv)) return kGif;
  // WEBP needs at least 12 bytes: RIFF at the start and WEBP at offset 8.
  if (b.size() >= 12 && b.starts_with("RIFF"sv) && b.substr(8, 4) == "WEBP"sv) return kWebp;
  return std::nullopt;
}

std::optional<ImageKind> kind_of_extension(std::string_view extension) {
  for (const ImageKind& kind : std::array{kPng, kJpeg, kGif, kWebp})
    if (kind.extension == extension) return kind;
  return std::nullopt;
}

}  // namespace tolvane::upload
