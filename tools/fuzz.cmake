# Fuzz targets: one LLVMFuzzerTestOneInput per file, each with a seed corpus
# kept in the repo.
#
# In the ordinary build (any compiler) each target is linked with a small
# replay driver and registered as the test fuzz-replay-<name>, which runs
# every corpus file once: cheap, and a crash kept in the corpus stays fixed.
# With -DTOLVANE_FUZZ=ON (clang; tools/fuzz sets up that build tree) the
# whole tree is instrumented and each target is a libFuzzer program.
option(TOLVANE_FUZZ "Build the fuzz targets as libFuzzer programs (clang only)" OFF)

if(TOLVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TOLVANE_FUZZ needs clang (tools/fuzz configures it)")
  endif()
  # Every library a target links must carry the coverage instrumentation and
  # the sanitizers, not only the target's own file.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# tolvane_fuzz_target(<name> SOURCE <file> CORPUS <folder> LIBRARIES <lib>...)
function(tolvane_fuzz_target name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SOURCE;CORPUS" "LIBRARIES")
  set(target "fuzz-${name}")
  if(TOLVANE_FUZZ)
    add_executable(${target} "${arg_SOURCE}")
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${target} "${arg_SOURCE}" "${PROJECT_SOURCE_DIR}/testing/fuzz_replay_main.cpp")
    add_test(NAME fuzz-replay-${name} COMMAND ${target} "${arg_CORPUS}")
  endif()
  target_link_libraries(${target} PRIVATE ${arg_LIBRARIES} tolvane_testing)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz-bin")
  # tools/fuzz finds the seeds of a target here.
  set_property(GLOBAL APPEND PROPERTY TOLVANE_FUZZ_CORPORA "${name}=${arg_CORPUS}")
  get_property(corpora GLOBAL PROPERTY TOLVANE_FUZZ_CORPORA)
  string(REPLACE ";" "\n" corpora "${corpora}")
  file(WRITE "${CMAKE_BINARY_DIR}/fuzz-corpora.txt" "${corpora}\n")
endfunction()
