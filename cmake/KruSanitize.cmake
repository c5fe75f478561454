# Build with AddressSanitizer and UndefinedBehaviorSanitizer (KRU_SANITIZE=ON, its own
# build folder). Every test runs with the options below; tests that start the WebKit
# engine get theirs from kru_sanitizer_env(ENGINE).

# -O1 keeps the reports' stacks whole and builds faster than the optimised build.
add_compile_options(-O1 -fsanitize=address,undefined -fno-omit-frame-pointer)
# GCC's flow analysis under the sanitizers reports uninitialized values inside the standard
# library's own templates (std::regex) that a normal build does not.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-maybe-uninitialized)
endif()
add_link_options(-fsanitize=address,undefined)

# The WebKit web process is not instrumented but loads our engine library as its
# extension: the ASan runtime has to be loaded into it first. Clang links its runtime
# statically by default, which would clash with the one loaded first; with clang every
# program uses the shared runtime instead.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(_kru_asan_name libclang_rt.asan-${CMAKE_SYSTEM_PROCESSOR}.so)
else()
  set(_kru_asan_name libasan.so)
endif()
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_kru_asan_name}
                OUTPUT_VARIABLE KRU_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT IS_ABSOLUTE "${KRU_ASAN_RUNTIME}" OR NOT EXISTS "${KRU_ASAN_RUNTIME}")
  message(FATAL_ERROR "KRU_SANITIZE: the compiler names no ASan runtime (${KRU_ASAN_RUNTIME})")
endif()
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  get_filename_component(_kru_asan_dir ${KRU_ASAN_RUNTIME} DIRECTORY)
  add_link_options(-shared-libasan -Wl,-rpath,${_kru_asan_dir})
endif()

set(_kru_supp ${CMAKE_SOURCE_DIR}/tests/support/sanitizers)
set(_kru_ubsan UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=${_kru_supp}/ubsan.supp)
# A used suppression is not a finding: its tally would only add lines to the output of
# programs whose output the tests compare.
set(_kru_lsan LSAN_OPTIONS=suppressions=${_kru_supp}/lsan.supp:print_suppressions=0)

# kru_sanitizer_env(<var> [ENGINE]): the environment a test runs with, as `env` arguments.
# LeakSanitizer cannot trace the threads WebKit keeps, so it is off where the engine runs.
function(kru_sanitizer_env var)
  cmake_parse_arguments(PARSE_ARGV 1 arg "ENGINE" "" "")
  if(arg_ENGINE)
    set(env LD_PRELOAD=${KRU_ASAN_RUNTIME} ASAN_OPTIONS=detect_leaks=0 ${_kru_ubsan})
  else()
    set(env ASAN_OPTIONS=detect_leaks=1 ${_kru_lsan} ${_kru_ubsan})
  endif()
  set(${var} ${env} PARENT_SCOPE)
endfunction()

# Every test whose command is one of our programs runs through `env` with these options
# (CMake prepends a target's emulator to its tests and to gtest's test discovery).
kru_sanitizer_env(_kru_env)
set(CMAKE_CROSSCOMPILING_EMULATOR env ${_kru_env})
