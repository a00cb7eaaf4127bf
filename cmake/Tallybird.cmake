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

# The program's start-up code side by side: every function sits in its own
# section and the program is linked by lld in the order of
# cmake/startup-order.txt (the functions a start and the first minute run,
# made by scripts/startup-order.sh), so a start faults in a few hundred kB of
# code rather than most of the binary (the kernel maps 64 kB around each
# touched page). Optimised builds only, not under the sanitizers; without
# lld the default linker is used and the order is lost, nothing else.
# Unused sections are kept (--gc-sections saves no resident memory here and
# would drop the program's Qt version requirement, .qtversion).
# Sets TALLYBIRD_STARTUP_ORDERED and writes generated/StartupOrder.h.
macro(tallybird_startup_order_setup)
  set(TALLYBIRD_STARTUP_ORDERED OFF)
  if(TALLYBIRD_STARTUP_ORDER AND NOT TALLYBIRD_SANITIZE AND NOT TALLYBIRD_FUZZ
     AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$"
     AND EXISTS ${PROJECT_SOURCE_DIR}/cmake/startup-order.txt)
    include(CheckLinkerFlag)
    check_linker_flag(CXX "-fuse-ld=lld" TALLYBIRD_HAVE_LLD)
    if(TALLYBIRD_HAVE_LLD)
      add_compile_options(-ffunction-sections)
      set(TALLYBIRD_STARTUP_ORDERED ON)
    else()
      message(STATUS "No lld: the program is linked without its start-up order")
    endif()
  endif()
  if(TALLYBIRD_STARTUP_ORDERED)
    set(TALLYBIRD_STARTUP_ORDERED_VALUE 1)
  else()
    set(TALLYBIRD_STARTUP_ORDERED_VALUE 0)
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/StartupOrder.h
       CONTENT "#pragma once\n// Whether the program is linked with its start-up functions together.\n#define TALLYBIRD_STARTUP_ORDERED ${TALLYBIRD_STARTUP_ORDERED_VALUE}\n")
endmacro()

function(tallybird_link_startup_order target)
  if(TALLYBIRD_STARTUP_ORDERED)
    set(list ${PROJECT_SOURCE_DIR}/cmake/startup-order.txt)
    # Names no longer in the program are skipped without a word.
    target_link_options(${target} PRIVATE -fuse-ld=lld -Wl,--symbol-ordering-file=${list}
                        -Wl,--no-warn-symbol-ordering)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${list})
  endif()
endfunction()
