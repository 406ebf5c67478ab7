// Reading request bodies: the JSON parse every route gets, the typed field
// readers and the counter's deal request, on any text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "http/fields.h"
#include "modules/deal/deal_request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto body = nlohmann::json::parse(text, nullptr, false);
  if (body.is_discarded() || !body.is_object()) return 0;
  tolvane::http::Fields fields(body);
  (void)fields.optional_text("name");
  (void)fields.text("mobile");
  (void)fields.optional_integer("id");
  (void)fields.integer("page");
  (void)fields.flag("submit", false);
  (void)fields.error();
  auto deal = tolvane::deal::read_deal_request(body);
  // Whatever was read must still write out as JSON (valid UTF-8).
  if (deal) (void)nlohmann::json(deal->remark).dump();
  return 0;
}
