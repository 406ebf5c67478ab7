# Builds the Windows programs of shell/win from the native build. Include it
# from any test folder that runs one of them; it defines the target tolvane_win
# and TOLVANE_WIN_BIN_DIR, the folder of the .exe files, or leaves both unset
# when no mingw-w64 compiler is installed.
include_guard(GLOBAL)
find_program(TOLVANE_MINGW_CXX x86_64-w64-mingw32-g++-posix)
if(TOLVANE_MINGW_CXX)
  include(ExternalProject)
  set(TOLVANE_WIN_BIN_DIR "${CMAKE_BINARY_DIR}/shell/win/bin" CACHE INTERNAL "")
  ExternalProject_Add(tolvane_win
    SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}"
    BINARY_DIR "${CMAKE_BINARY_DIR}/shell/win/build"
    CMAKE_GENERATOR "${CMAKE_GENERATOR}"
    CMAKE_ARGS
      "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake"
      -DCMAKE_BUILD_TYPE=Release
      "-DTOLVANE_WIN_BIN_DIR=${TOLVANE_WIN_BIN_DIR}"
    # The inner build knows its own dependencies; always asking it is cheap.
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD ON)
endif()
