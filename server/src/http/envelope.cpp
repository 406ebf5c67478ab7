/*
 * Builds the text of an answer envelope and maps errors onto envelope codes. Storage failures are
 * logged in full and reach the client only as a fixed message.
 */
#include "http/envelope.h"

#include "core/log.h"
#include "http/api_result.h"

namespace tolvane::http {

std::string envelope(int code, std::string_view msg, const nlohmann::json& data) {
  // ordered_json writes the keys in insertion order: code, msg, data.
  nlohmann::ordered_json body;
  body["code"] = code;
  body["msg"] = msg;
  body["data"] = data;
  // Replacement keeps a stray invalid byte in stored text from failing the
  // whole answer.
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::unexpected<ApiError> internal_error(std::string_view log_detail) {
  core::log_line("error", log_detail);
  return fail(kInternal, "服务器内部错误，请稍后重试");
}

std::unexpected<ApiError> refused(const core::Refusal& refusal) {
  switch (refusal.kind) {
    case core::Refusal::Kind::kRefused: return bad_request(refusal.text);
    case core::Refusal::Kind::kNotFound: return not_found(refusal.text);
    // A storage refusal leaves the switch and ends in internal_error, so its text goes only to the
    // log.
    case core::Refusal::Kind::kStorage: break;
  }
  return internal_error(refusal.text);
}

}  // namespace tolvane::http
