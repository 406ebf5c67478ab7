# Receipt printing over winspool and GDI, and its test program.
add_library(tolvane_win_print STATIC
  ${TOLVANE_SHELL_SRC}/print/print_commands.cpp
  ${TOLVANE_SHELL_SRC}/print/print_device.cpp
  ${TOLVANE_SHELL_SRC}/print/receipt_args.cpp
  ${TOLVANE_SHELL_SRC}/print/receipt_bitmap.cpp
  ${TOLVANE_SHELL_SRC}/print/receipt_job.cpp
  ${TOLVANE_SHELL_SRC}/platform/windows/win_text.cpp
  ${TOLVANE_SHELL_SRC}/platform/windows/winspool_print_device.cpp
)
target_link_libraries(tolvane_win_print PUBLIC tolvane_win_core winspool gdi32)

add_executable(print_wine_test ${TOLVANE_SHELL_TESTS}/print/print_wine_test.cpp)
target_link_libraries(print_wine_test PRIVATE tolvane_win_print)
