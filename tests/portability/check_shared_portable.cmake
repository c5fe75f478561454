# Lists the files under ROOT that include a header of the desktop toolkit or of the
# POSIX system, or that name /proc: code there must build for every desktop, and reaches
# the toolkit and the system only through src/platform. GLib and GIO may be used.
#
#   cmake -DROOT=<folder> [-DEXPECT=<count>] -P check_shared_portable.cmake
#
# Without EXPECT it fails when any file offends; with EXPECT, unless exactly that many do.

cmake_minimum_required(VERSION 3.20)
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
if(NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "No folder to check: '${ROOT}'")
endif()

# Files that may not move yet: each one is listed, but does not fail the check.
set(WAITING)

set(HEADER_RE "^[ \t]*#[ \t]*include[ \t]*[<\"](gtk/|gdk/|gdk-pixbuf/|X11/|unistd\\.h|sys/|dirent\\.h|fcntl\\.h|dlfcn\\.h)")
set(PROC_RE "/proc([^A-Za-z0-9_]|$)")

file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/*")
list(SORT files)
set(offending 0)
foreach(file IN LISTS files)
  if(NOT file MATCHES "\\.(h|hh|hpp|c|cc|cpp|cxx|in|inc|txt|cmake)$")
    continue()
  endif()
  set(label "${file}")
  set(waiting FALSE)
  if(file IN_LIST WAITING AND NOT DEFINED EXPECT)
    set(label "${file} (waiting)")
    set(waiting TRUE)
  endif()
  file(STRINGS "${ROOT}/${file}" lines)
  set(found FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "${HEADER_RE}" OR line MATCHES "${PROC_RE}")
      string(STRIP "${line}" line)
      message(STATUS "${label}: ${line}")
      set(found TRUE)
    endif()
  endforeach()
  if(found AND NOT waiting)
    math(EXPR offending "${offending} + 1")
  endif()
endforeach()

if(DEFINED EXPECT)
  if(NOT offending EQUAL EXPECT)
    message(FATAL_ERROR "${offending} offending files found, ${EXPECT} expected")
  endif()
elseif(offending GREATER 0)
  message(FATAL_ERROR "${offending} files under ${ROOT} reach the toolkit or the system "
                      "directly; go through src/platform instead")
endif()
