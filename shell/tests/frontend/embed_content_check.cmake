# A bundle file changed in place (index.html keeps its name from build to
# build) must change the generated source, or a compiler cache hands back
# the object holding the old bytes. Run by ctest with -DTOOL=... -DWORK=...
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/dist")

# generate(<variable> <content of index.html>)
function(generate variable content)
  file(WRITE "${WORK}/dist/index.html" "${content}")
  execute_process(COMMAND "${TOOL}" "${WORK}/dist" "${WORK}/out.cpp" bundle RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "tolvane-embed-bundle failed: ${status}")
  endif()
  file(READ "${WORK}/out.cpp" text)
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

generate(first "<p>first</p>")
generate(changed "<p>other</p>")
generate(back "<p>first</p>")
if(first STREQUAL changed)
  message(FATAL_ERROR "changed contents left the generated source as it was")
endif()
if(NOT first STREQUAL back)
  message(FATAL_ERROR "equal contents gave different sources, so every build would recompile")
endif()
