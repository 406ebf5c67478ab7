#pragma once
// `page` (from 1) and `pageSize` of a paged list request.
#include <cstdint>

#include "http/fields.h"

namespace tolvane::http {

struct Paging {
  std::int64_t page = 1;
  std::int64_t size = 10;
  std::int64_t offset() const { return (page - 1) * size; }
};

// Missing values take the defaults; sizes are kept within 1..1000 so a
// lookup list stays bounded.
inline Paging read_paging(http::Fields& f, std::int64_t default_size) {
  Paging paging;
  paging.page = f.optional_integer("page").value_or(1);
  paging.size = f.optional_integer("pageSize").value_or(default_size);
  if (paging.page < 1) paging.page = 1;
  if (paging.page > 1'000'000) paging.page = 1'000'000;
  if (paging.size < 1) paging.size = default_size;
  if (paging.size > 1000) paging.size = 1000;
  return paging;
}

}  // namespace tolvane::http
