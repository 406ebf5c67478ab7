# The remembered password over the Credential Manager, and its test program.
add_library(tolvane_win_credential STATIC
  ${TOLVANE_SHELL_SRC}/credential/credential_command.cpp
  ${TOLVANE_SHELL_SRC}/credential/credential_store.cpp
  ${TOLVANE_SHELL_SRC}/platform/windows/credman_credential_store.cpp
)
target_link_libraries(tolvane_win_credential PUBLIC tolvane_win_core advapi32)

add_executable(credman_wine_test ${TOLVANE_SHELL_TESTS}/credential/credman_wine_test.cpp)
target_link_libraries(credman_wine_test PRIVATE tolvane_win_credential)
