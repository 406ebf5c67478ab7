# tolvane_embed_bundle(<target> <folder> [QUIET])
#
# Makes the static library <target> that defines tolvane::embedded_bundle()
# over every file below <folder>. The glob is re-checked at each build and
# every file is a dependency, so a rebuilt UI (new hashed names or changed
# contents) is picked up without a clean build. A missing or empty folder
# gives an empty store and a warning (QUIET drops the warning).
function(tolvane_embed_bundle target dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "QUIET" "" "")
  file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${dir}/*")
  if(NOT files AND NOT arg_QUIET)
    message(WARNING "UI bundle folder ${dir} is missing or empty: ${target} embeds no files "
                    "and the built-in version reads 0. Build the UI first (cd ui && npm run build).")
  endif()
  string(MAKE_C_IDENTIFIER "${target}" prefix)
  # Ninja reruns a command when its text changes but not when only its list
  # of inputs does; a renamed file keeps its old time stamp, so the list's
  # digest goes on the command line.
  string(SHA1 list_digest "${files}")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_data.cpp")
  add_custom_command(OUTPUT "${out}"
    COMMAND tolvane-embed-bundle "${dir}" "${out}" "${prefix}" "${list_digest}"
    DEPENDS tolvane-embed-bundle ${files}
    COMMENT "Embedding ${dir} into ${target}"
    VERBATIM)
  # .incbin is invisible to the compiler's dependency scan, so the object
  # depends on the files themselves.
  set_source_files_properties("${out}" PROPERTIES OBJECT_DEPENDS "${files}")
  add_library(${target} STATIC "${out}")
  target_link_libraries(${target} PUBLIC tolvane_frontend)
endfunction()
