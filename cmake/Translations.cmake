# Translations: lupdate reads the sources of every module and of the shell;
# i18n/tallybird_<code>.ts holds one language each, compiled by lrelease into
# the ":/i18n" resource of the App library. A new language is one more .ts
# file (create it with `lupdate @build/i18n-sources.lst -locations none -ts
# i18n/tallybird_<code>.ts`).
#   tallybird_translations(<target>)
function(tallybird_translations target)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h
       ${PROJECT_SOURCE_DIR}/app/*.cpp ${PROJECT_SOURCE_DIR}/app/*.h)
  list(SORT sources)
  set(include_dirs ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/app ${CMAKE_BINARY_DIR}/generated)
  file(GLOB ts_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/i18n/tallybird_*.ts)

  # The same input as a list file, for the catalogue check and by-hand runs.
  set(lst "")
  foreach(dir IN LISTS include_dirs)
    string(APPEND lst "-I${dir}\n")
  endforeach()
  foreach(src IN LISTS sources)
    string(APPEND lst "${src}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/i18n-sources.lst "${lst}")

  qt_add_translations(${target}
    TS_FILES ${ts_files}
    SOURCES ${sources}
    INCLUDE_DIRECTORIES ${include_dirs}
    LUPDATE_OPTIONS -locations none -no-obsolete
    LRELEASE_OPTIONS -silent
    RESOURCE_PREFIX /i18n)
endfunction()
