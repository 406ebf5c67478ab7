#pragma once
// The template form as the coupon screen saves it: read, checked against the
// rules of each kind, and written as a new template or as the editable part
// of an existing one.
#include <cstdint>
#include <expected>

#include <nlohmann/json.hpp>

#include "db/database.h"
#include "http/api_result.h"
#include "modules/coupon/coupon_template.h"

namespace tolvane::coupon {

struct CouponForm {
  std::int64_t id = 0;  // 0 creates
  CouponTemplate fields;
};

// Reads and checks the form; listed items must be products of the store.
std::expected<CouponForm, http::ApiError> read_coupon_form(db::Database& db, const nlohmann::json& body,
                                                           std::int64_t store_id);

// Saves a checked form: a new template, or the editable fields of the
// store's template `form.id` (name, kind, face value and threshold stay as
// created; copies already held keep their rules). Answers the template's id.
std::expected<std::int64_t, http::ApiError> save_coupon_form(db::Database& db, std::int64_t store_id,
                                                             const CouponForm& form, std::int64_t now_ms);

}  // namespace tolvane::coupon
