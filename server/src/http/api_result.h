#pragma once
// What a handler answers: the `data` of a successful envelope, or an error
// whose `code` and Chinese `msg` go into the envelope as they are.
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "core/refusal.h"

namespace tolvane::http {

// Envelope codes besides 0. They borrow the HTTP numbers because readers
// know them, but they always travel in an HTTP 200 answer.
enum Code : int {
  kBadRequest = 400,
  kUnauthorized = 401,
  kForbidden = 403,
  kNotFound = 404,
  kMethodNotAllowed = 405,
  kPayloadTooLarge = 413,
  kTooManyRequests = 429,
  kInternal = 500,
};

struct ApiError {
  int code;
  std::string msg;
};

using ApiResult = std::expected<nlohmann::json, ApiError>;

inline std::unexpected<ApiError> fail(int code, std::string msg) {
  return std::unexpected(ApiError{code, std::move(msg)});
}
inline std::unexpected<ApiError> bad_request(std::string msg) {
  return fail(kBadRequest, std::move(msg));
}
inline std::unexpected<ApiError> not_found(std::string msg) {
  return fail(kNotFound, std::move(msg));
}

// For storage failures: the engine's text goes to the log, the client only
// learns that the service failed.
std::unexpected<ApiError> internal_error(std::string_view log_detail);

// The envelope error of a domain refusal: 400 or 404 with its sentence, a
// storage failure as internal_error.
std::unexpected<ApiError> refused(const core::Refusal& refusal);

// A domain result as the route answers it.
inline ApiResult answer(core::Result<nlohmann::json> result) {
  if (!result) return refused(result.error());
  return std::move(*result);
}

}  // namespace tolvane::http
