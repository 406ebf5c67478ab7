/*
 * Turns a code, message and data into the text of an answer envelope.
 */
#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace tolvane::http {

std::string envelope(int code, std::string_view msg, const nlohmann::json& data = nullptr);

}  // namespace tolvane::http
