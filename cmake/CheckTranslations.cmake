# The catalogue check, run by CTest:
#   cmake -DLUPDATE=… -DLRELEASE=… -DSOURCE_DIR=… -DLIST=<i18n-sources.lst> -DWORK=<folder> -P CheckTranslations.cmake
# Fails when lupdate would change a committed .ts file (a text was added,
# changed or removed without updating the catalogue), when a catalogue holds
# a context that no module looks up, when lrelease finds an unfinished
# entry, or when a source hides a fixed text from lupdate.
cmake_minimum_required(VERSION 3.25)

set(failures "")

# Contexts the program looks up: one per module, declared in its Tr.h.
file(GLOB tr_headers ${SOURCE_DIR}/src/*/Tr.h ${SOURCE_DIR}/app/Tr.h)
set(known "")
foreach(header IN LISTS tr_headers)
  file(STRINGS ${header} line REGEX "Q_DECLARE_TR_FUNCTIONS\\(")
  string(REGEX REPLACE ".*Q_DECLARE_TR_FUNCTIONS\\(([A-Za-z0-9_]+)\\).*" "\\1" context "${line}")
  list(APPEND known ${context})
endforeach()

# Texts that lupdate cannot see: a wrapper that passes its parameter on, or
# a class context.
file(GLOB_RECURSE sources ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/app/*.cpp ${SOURCE_DIR}/app/*.h)
foreach(src IN LISTS sources)
  file(STRINGS ${src} hits REGEX "QObject::tr\\(|[^A-Za-z_:]tr\\(|translate\\(\"[A-Za-z]+\", *[a-z][A-Za-z0-9_]*\\)|QT_TR_NOOP\\(")
  foreach(hit IN LISTS hits)
    if(NOT hit MATCHES "Tr::tr\\(")
      string(STRIP "${hit}" hit)
      string(APPEND failures "${src}: a text lupdate can't find or a class context: ${hit}\n")
    endif()
  endforeach()
  file(STRINGS ${src} contexts REGEX "(translate|QT_TRANSLATE_NOOP[0-9]?)\\(\"[A-Za-z]+\"")
  foreach(hit IN LISTS contexts)
    string(REGEX MATCHALL "(translate|QT_TRANSLATE_NOOP[0-9]?)\\(\"[A-Za-z]+\"" calls "${hit}")
    foreach(call IN LISTS calls)
      string(REGEX REPLACE ".*\\(\"([A-Za-z]+)\"" "\\1" context "${call}")
      if(NOT context IN_LIST known)
        string(APPEND failures "${src}: the context \"${context}\" is no module's\n")
      endif()
    endforeach()
  endforeach()
endforeach()

file(GLOB ts_files ${SOURCE_DIR}/i18n/tallybird_*.ts)
if(NOT ts_files)
  string(APPEND failures "no catalogue in ${SOURCE_DIR}/i18n\n")
endif()
file(MAKE_DIRECTORY ${WORK})
foreach(ts IN LISTS ts_files)
  get_filename_component(name ${ts} NAME)
  set(copy ${WORK}/${name})
  file(COPY_FILE ${ts} ${copy})
  # Without -no-obsolete, so a text that vanished from the sources shows.
  execute_process(COMMAND ${LUPDATE} -silent @${LIST} -locations none -ts ${copy}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(APPEND failures "${name}: lupdate failed (${rc}): ${out}${err}\n")
  endif()
  file(READ ${ts} before)
  file(READ ${copy} after)
  if(NOT before STREQUAL after)
    execute_process(COMMAND diff -u ${ts} ${copy} OUTPUT_VARIABLE delta)
    string(APPEND failures "${name}: lupdate changes the catalogue; run the build's update_translations target and translate the new texts:\n${delta}\n")
  endif()

  string(REGEX MATCHALL "<name>[^<]*</name>" names "${before}")
  foreach(n IN LISTS names)
    string(REGEX REPLACE "</?name>" "" context "${n}")
    if(NOT context IN_LIST known)
      string(APPEND failures "${name}: the context \"${context}\" is no module's\n")
    endif()
  endforeach()
  foreach(kind unfinished vanished obsolete)
    string(REGEX MATCHALL "type=\"${kind}\"" marks "${before}")
    list(LENGTH marks count)
    if(count GREATER 0)
      string(APPEND failures "${name}: ${count} ${kind} entries\n")
    endif()
  endforeach()

  execute_process(COMMAND ${LRELEASE} ${ts} -qm ${WORK}/${name}.qm
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(APPEND failures "${name}: lrelease failed (${rc}): ${out}${err}\n")
  elseif(out MATCHES "([0-9]+) unfinished" AND NOT CMAKE_MATCH_1 EQUAL 0)
    string(APPEND failures "${name}: lrelease reports ${CMAKE_MATCH_1} unfinished entries\n")
  elseif(out MATCHES "Ignored ([0-9]+) untranslated")
    string(APPEND failures "${name}: lrelease ignored ${CMAKE_MATCH_1} untranslated texts\n")
  endif()
  message(STATUS "${name}: ${out}")
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
