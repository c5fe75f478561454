# Compiles every .cpp under the given folders of ROOT for Windows with mingw-w64
# (-fsyntax-only), with ROOT and the INCLUDES folders as the only include paths: code that
# reaches GTK, GLib, POSIX or any other Linux interface without going through src/platform
# does not compile. Files that still do so are listed in LEAKS, one path (relative to ROOT)
# a line, '#' starts a comment; they may fail, and the list may only shrink: a listed file
# that compiles, or that is gone, fails the check too, so the list is kept true.
#
#   cmake -DROOT=<folder> -DDIRS=<a,b> -DLEAKS=<file> [-DINCLUDES=<c,d>] [-DJOBS=<n>]
#         [-DEXPECT_NEW=<n> -DEXPECT_STALE=<n>] -P windows_check.cmake
#
# With EXPECT_NEW/EXPECT_STALE (the check's own test) it fails unless exactly that many files
# leak without being listed and exactly that many listed files no longer leak.

cmake_minimum_required(VERSION 3.20)
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
string(REPLACE "," ";" DIRS "${DIRS}")
string(REPLACE "," ";" INCLUDES "${INCLUDES}")
if(NOT IS_DIRECTORY "${ROOT}" OR NOT DIRS OR NOT EXISTS "${LEAKS}")
  message(FATAL_ERROR "Usage: cmake -DROOT=<folder> -DDIRS=<folders> -DLEAKS=<file> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
if(NOT JOBS)
  cmake_host_system_information(RESULT JOBS QUERY NUMBER_OF_LOGICAL_CORES)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/mingw-w64.cmake)
if(NOT KRU_MINGW_CXX)
  message(FATAL_ERROR "No ${KRU_MINGW_TRIPLE}-g++: install g++-mingw-w64-x86-64 (scripts/setup.sh)")
endif()

set(flags -std=c++20 -fsyntax-only -fmax-errors=5 -Wall -Wextra -I${ROOT})
foreach(dir IN LISTS INCLUDES)
  list(APPEND flags -I${dir})
endforeach()

# The allow-list.
file(STRINGS "${LEAKS}" lines)
set(listed)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(STRIP "${line}" line)
  if(line)
    list(APPEND listed "${line}")
  endif()
endforeach()

set(files)
foreach(dir IN LISTS DIRS)
  file(GLOB_RECURSE found RELATIVE "${ROOT}" "${ROOT}/${dir}/*.cpp")
  list(APPEND files ${found})
endforeach()
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "No .cpp file under ${ROOT} in ${DIRS}")
endif()

# Up to JOBS compilers at a time: execute_process starts its COMMANDs together (as a
# pipeline, which costs nothing here: the compilers write nothing on standard output) and
# reports each one's exit code.
set(failed)
list(LENGTH files count)
set(start 0)
while(start LESS count)
  set(commands)
  set(batch)
  foreach(i RANGE ${JOBS})
    math(EXPR at "${start} + ${i}")
    if(i EQUAL JOBS OR at GREATER_EQUAL count)
      break()
    endif()
    list(GET files ${at} file)
    list(APPEND batch "${file}")
    list(APPEND commands COMMAND ${KRU_MINGW_CXX} ${flags} "${ROOT}/${file}")
  endforeach()
  execute_process(${commands} RESULTS_VARIABLE results OUTPUT_QUIET ERROR_QUIET)
  foreach(file result IN ZIP_LISTS batch results)
    if(NOT result EQUAL 0)
      list(APPEND failed "${file}")
    endif()
  endforeach()
  math(EXPR start "${start} + ${JOBS}")
endwhile()

set(new_leaks 0)
set(stale 0)
foreach(file IN LISTS failed)
  if(file IN_LIST listed)
    message(STATUS "still leaks (listed): ${file}")
  else()
    math(EXPR new_leaks "${new_leaks} + 1")
    execute_process(COMMAND ${KRU_MINGW_CXX} ${flags} "${ROOT}/${file}"
                    OUTPUT_QUIET ERROR_VARIABLE errors)
    string(REPLACE ";" "," errors "${errors}")
    string(REGEX MATCHALL "[^\n]*error:[^\n]*" errors "${errors}")
    list(JOIN errors "\n    " errors)
    message(STATUS "LEAKS: ${file}\n    ${errors}")
  endif()
endforeach()
foreach(file IN LISTS listed)
  if(NOT file IN_LIST failed)
    math(EXPR stale "${stale} + 1")
    if(file IN_LIST files)
      message(STATUS "COMPILES NOW, take it off ${LEAKS}: ${file}")
    else()
      message(STATUS "NO SUCH FILE, take it off ${LEAKS}: ${file}")
    endif()
  endif()
endforeach()

list(LENGTH failed failed_count)
message(STATUS "${count} files compiled for Windows, ${failed_count} fail, "
               "${new_leaks} of them not listed; ${stale} listed files compile")
if(DEFINED EXPECT_NEW OR DEFINED EXPECT_STALE)
  if(NOT new_leaks EQUAL EXPECT_NEW OR NOT stale EQUAL EXPECT_STALE)
    message(FATAL_ERROR "Expected ${EXPECT_NEW} new leaks and ${EXPECT_STALE} stale entries")
  endif()
elseif(new_leaks GREATER 0 OR stale GREATER 0)
  message(FATAL_ERROR "The Windows check fails: code above src/platform reaches the platform "
                      "directly (go through a src/platform interface), or the list is out of date")
endif()
