#pragma once
// Bearer tokens: 256 random bits as hex. Only their SHA-256 is stored, so a
// copy of the database cannot sign anybody in.
#include <string>
#include <string_view>

namespace tolvane::auth {

std::string new_token();
std::string sha256_hex(std::string_view text);

}  // namespace tolvane::auth
