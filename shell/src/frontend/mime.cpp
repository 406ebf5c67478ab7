/*
 * Maps a file name to a content type. It takes the text after the last dot of the final path
 * component, lowers its ASCII letters and binary-searches a sorted table. Anything unknown becomes
 * application/octet-stream.
 */
#include "frontend/mime.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tolvane {
namespace {

using MimeEntry = std::pair<std::string_view, std::string_view>;

// Sorted by extension (lower case) for binary search. Where the common tables
// list several types for an extension, the first one is kept.
constexpr std::array mime_table = std::to_array<MimeEntry>({
    {"aac", "audio/aac"},
    {"apng", "image/apng"},
    {"avif", "image/avif"},
    {"bmp", "image/bmp"},
    {"css", "text/css"},
    {"csv", "text/csv"},
    {"eot", "application/vnd.ms-fontobject"},
    {"flac", "audio/flac"},
    {"gif", "image/gif"},
    {"gz", "application/gzip"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"ico", "image/x-icon"},
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},
    {"js", "text/javascript"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"md", "text/markdown"},
    {"mjs", "text/javascript"},
    {"mp3", "audio/mpeg"},
    {"mp4", "video/mp4"},
    {"oga", "audio/ogg"},
    {"ogg", "audio/ogg"},
    {"ogv", "video/ogg"},
    {"otf", "font/otf"},
    {"pdf", "application/pdf"},
    {"png", "image/png"},
    {"svg", "image/svg+xml"},
    {"ttf", "font/ttf"},
    {"txt", "text/plain"},
    {"wasm", "application/wasm"},
    {"wav", "audio/wav"},
    {"weba", "audio/webm"},
    {"webm", "video/webm"},
    {"webmanifest", "application/manifest+json"},
    {"webp", "image/webp"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"xhtml", "application/xhtml+xml"},
    {"xml", "text/xml"},
    {"zip", "application/zip"},
});

// Checked at compile time: an entry added out of order would break the lower_bound in
// mime_type_for.
static_assert(std::ranges::is_sorted(mime_table, {}, &MimeEntry::first));

constexpr std::string_view octet_stream = "application/octet-stream";
// Also sizes the stack buffer. Longer extensions skip the lookup; the longest table entry,
// "webmanifest", has 11 characters.
constexpr std::size_t longest_extension = 16;

}  // namespace

std::optional<std::string_view> file_extension(std::string_view name) {
  // Both separators count, so "a\b.css" and "a/b.css" both give "css".
  const auto slash = name.find_last_of("/\\");
  const auto base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const auto dot = base.rfind('.');
  // A dot at the start of the name is not an extension: ".env" has none, while "a.tar.gz" gives
  // "gz".
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return base.substr(dot + 1);
}

std::string_view mime_type_for(std::string_view name) {
  const auto ext = file_extension(name);
  // An empty extension, as from "a.", goes straight to the fallback, as does one over 16
  // characters.
  if (!ext || ext->empty() || ext->size() > longest_extension) return octet_stream;
  char buffer[longest_extension];
  // Lowers ASCII letters only, byte by byte, so "PNG" finds "png" and other bytes stay unchanged.
  std::ranges::transform(*ext, buffer, [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  const std::string_view lower(buffer, ext->size());
  const auto it = std::ranges::lower_bound(mime_table, lower, {}, &MimeEntry::first);
  return it != mime_table.end() && it->first == lower ? it->second : octet_stream;
}

}  // namespace tolvane
