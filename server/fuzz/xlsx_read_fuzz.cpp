// The member import's reading of an uploaded workbook: zip, XML, shared
// strings and the row rules, on any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "modules/member_import/import_rows.h"
#include "modules/member_import/xlsx.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto rows = tolvane::member_import::read_first_sheet(bytes, 5001);
  if (!rows || rows->empty()) return 0;
  (void)tolvane::member_import::header_matches(rows->front());
  tolvane::member_import::Lookups lookups;
  lookups.grades.emplace("金卡会员", 1);
  lookups.products.emplace("洗车", 1);
  for (const auto& row : *rows) (void)tolvane::member_import::check_row(row, lookups);
  return 0;
}
