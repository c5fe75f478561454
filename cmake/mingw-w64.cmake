# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (scripts/setup.sh installs it):
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64.cmake
# The POSIX-thread flavour of the compiler is preferred: GCC 12's Win32-thread flavour has
# no std::thread, std::mutex or std::condition_variable.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KRU_MINGW_TRIPLE x86_64-w64-mingw32)

foreach(lang C CXX)
  if(lang STREQUAL "C")
    set(_kru_tool gcc)
  else()
    set(_kru_tool g++)
  endif()
  find_program(KRU_MINGW_${lang}
               NAMES ${KRU_MINGW_TRIPLE}-${_kru_tool}-posix ${KRU_MINGW_TRIPLE}-${_kru_tool})
  if(KRU_MINGW_${lang})
    set(CMAKE_${lang}_COMPILER ${KRU_MINGW_${lang}})
  endif()
endforeach()
find_program(CMAKE_RC_COMPILER NAMES ${KRU_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KRU_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
