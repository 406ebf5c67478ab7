/*
 * Builds a multipart POST with the content under the field `file` plus any extra fields, sends a
 * bearer token only when one is given, and folds the reply into an Envelope.
 */
#pragma once
// Posts one file as the multipart field `file`, the way the page uploads.
#include <httplib.h>

#include "support/server_process.h"

namespace tolvane::testing {

inline Envelope post_file(const ServerProcess& server, const std::string& path, const std::string& content,
                          const std::string& filename, const std::string& token,
                          const std::string& content_type = "application/octet-stream",
                          const httplib::MultipartFormDataItems& extra = {}) {
  httplib::MultipartFormDataItems items = {{"file", content, filename, content_type}};
  items.insert(items.end(), extra.begin(), extra.end());
  httplib::Headers headers;
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  auto result = server.http().Post(path.c_str(), headers, items);
  Envelope reply;
  // A failed connection leaves every field of the Envelope at its default, status included.
  if (!result) return reply;
  reply.status = result->status;
  // With no callback and exceptions turned off, parse returns a discarded value instead of
  // throwing, so a body that is not JSON is caught by the is_object check below and keeps only the
  // HTTP status.
  auto body = nlohmann::json::parse(result->body, nullptr, false);
  if (!body.is_object()) return reply;
  // A reply without a code reads as -1, which no test expects as success.
  reply.code = body.value("code", -1);
  reply.msg = body.value("msg", "");
  reply.data = body.value("data", nlohmann::json());
  return reply;
}

}  // namespace tolvane::testing
