// The receipt command's argument text as a page may send it. Whatever comes
// in, the scanner answers arguments or a failure text; accepted pixels are
// bytes the full JSON reader agrees with.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "print/receipt_args.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto args = tolvane::decode_receipt_args(text);
  if (!args) {
    if (args.error().empty()) std::abort();
    return 0;
  }
  // What the fast scanner accepted must be a JSON object whose pixels the
  // full reader reads to the same bytes.
  const auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) std::abort();
  const auto pixels = doc.find("pixels");
  if (pixels == doc.end() || !pixels->is_array() || pixels->size() != args->pixels.size()) std::abort();
  for (std::size_t i = 0; i < args->pixels.size(); ++i) {
    if (!(*pixels)[i].is_number_unsigned() || (*pixels)[i].get<std::uint64_t>() != args->pixels[i]) {
      std::abort();
    }
  }
  if (doc.at("width").get<std::uint64_t>() != args->width) std::abort();
  return 0;
}
