# Writes a C++ source holding server/permissions/permission_keys.json, the one
# table of permission keys that the page and the service both read.
# Inputs: INPUT, OUTPUT.
file(READ "${INPUT}" json)
set(content "// Generated from server/permissions/permission_keys.json by embed_permissions.cmake.
#include \"http/permission_keys.h\"

namespace tolvane::http {

std::string_view permission_keys_json() {
  return R\"tolvane_json(${json})tolvane_json\";
}

}  // namespace tolvane::http
")
file(WRITE "${OUTPUT}.tmp" "${content}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
