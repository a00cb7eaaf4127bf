# Shared build helpers.

function(tallybird_compile_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(TALLYBIRD_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER)
endfunction()

# Precompiled headers, per target (sharing one across targets breaks when
# their Qt module defines differ).
set(TALLYBIRD_PCH_HEADERS
  <QByteArray> <QString> <QStringList> <QList> <QHash> <QMap> <QObject> <QPointer>
  <QJsonDocument> <QJsonObject> <QJsonArray> <QJsonValue> <QDateTime> <QTimer>
  <QDebug> <QLoggingCategory> <QCoreApplication>
  <optional> <variant> <vector> <memory> <functional> <string> <string_view> <cmath> <cstdint>)
function(tallybird_precompile target)
  target_precompile_headers(${target} PRIVATE ${TALLYBIRD_PCH_HEADERS})
endfunction()

# A static library made of every .cpp/.h in the calling folder (and its
# subfolders, unless EXCLUDE_DIRS names them).
#   tallybird_module(Name PUBLIC_LIBS ... [EXCLUDE_DIRS dir ...])
function(tallybird_module name)
  cmake_parse_arguments(M "" "" "PUBLIC_LIBS;EXCLUDE_DIRS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(d IN LISTS M_EXCLUDE_DIRS)
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${d}/")
  endforeach()
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(NOT cpps)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${M_PUBLIC_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${M_PUBLIC_LIBS})
  tallybird_compile_options(${name})
  tallybird_precompile(${name})
endfunction()

# -DTALLYBIRD_SANITIZE=ON: every target (libraries, the application, the
# tests) is built with ASan and UBSan; the first undefined-behaviour report
# ends the program, so a test that triggers one fails.
macro(tallybird_sanitize)
  if(TALLYBIRD_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      # clang 14's function check misreads coroutine frames.
      add_compile_options(-fno-sanitize=function)
    endif()
    add_link_options(-fsanitize=address,undefined)
  endif()
endmacro()
