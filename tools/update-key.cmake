# Without a release key given at configure time (-DTOLVANE_UPDATER_PUBKEY=...),
# the build trusts a key pair of its own: <build>/keys/update.pub, made with
# its secret update.key on the first configure and kept from then on. Neither
# file is ever committed; tools/publish-bundle and tools/publish-release sign
# with update.key by default.
set(TOLVANE_UPDATE_KEY_DIR "${CMAKE_BINARY_DIR}/keys")
execute_process(
  COMMAND "${CMAKE_SOURCE_DIR}/tools/update-key" generate "${TOLVANE_UPDATE_KEY_DIR}"
  RESULT_VARIABLE update_key_result)
if(NOT update_key_result EQUAL 0)
  message(FATAL_ERROR "tools/update-key could not make ${TOLVANE_UPDATE_KEY_DIR}/update.pub")
endif()
execute_process(
  COMMAND "${CMAKE_SOURCE_DIR}/tools/update-key" setting "${TOLVANE_UPDATE_KEY_DIR}/update.pub"
  OUTPUT_VARIABLE TOLVANE_UPDATER_PUBKEY
  OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
