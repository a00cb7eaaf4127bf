# Writes the commit the sources are at into OUT (a header), touching the file
# only when the commit changed. Run at every build.
#   cmake -DSOURCE_DIR=<tree> -DOUT=<header> -P BuildCommit.cmake
set(commit "")
find_program(GIT git)
if(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --short=8 HEAD
                  OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE result)
  if(result EQUAL 0 AND found MATCHES "^[0-9a-f]+$")
    set(commit "${found}")
  endif()
endif()
set(text "#pragma once\n// Generated at build time: the commit built (empty when unknown).\nnamespace BuildInfo {\ninline constexpr const char *commit = \"${commit}\";\n} // namespace BuildInfo\n")
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
