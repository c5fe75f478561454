# Registration of the tests that drive real windows. Each runs inside its own Xvfb display
# with openbox (tests/support/with_display.sh); in a sanitizer build with the sanitizer
# options on top. ENGINE marks a program that starts the WebKit engine: it gets the label
# "engine" (else "display") and, under the sanitizers, the web process's ASan runtime and
# no leak check.

set(KRU_WITH_DISPLAY ${CMAKE_SOURCE_DIR}/tests/support/with_display.sh)

# kru_display_launcher(<var> [ENGINE]): the command a display test program runs behind.
function(kru_display_launcher var)
  cmake_parse_arguments(PARSE_ARGV 1 arg "ENGINE" "" "")
  set(launcher ${KRU_WITH_DISPLAY})
  if(KRU_SANITIZE)
    if(arg_ENGINE)
      kru_sanitizer_env(env ENGINE)
    else()
      kru_sanitizer_env(env)
    endif()
    list(APPEND launcher env ${env})
  endif()
  set(${var} ${launcher} PARENT_SCOPE)
endfunction()

# kru_add_display_test(<name> <target> <timeout> [ENGINE] [test properties...])
# One test: the whole program runs inside one display.
function(kru_add_display_test name target timeout)
  set(props ${ARGN})
  set(engine)
  set(label display)
  if("ENGINE" IN_LIST props)
    list(REMOVE_ITEM props ENGINE)
    set(engine ENGINE)
    set(label engine)
  endif()
  kru_display_launcher(launcher ${engine})
  add_test(NAME ${name} COMMAND ${launcher} $<TARGET_FILE:${target}>)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} LABELS ${label} ${props})
endfunction()

# kru_add_display_gtest(<target> PREFIX <prefix> TIMEOUT <seconds> [ENGINE])
# Every test of a gtest program, each in its own display (and the listing of the tests
# in one more, which may take long on a busy machine), one at a time.
function(kru_add_display_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "ENGINE" "PREFIX;TIMEOUT" "")
  if(NOT arg_TIMEOUT)
    message(FATAL_ERROR "kru_add_display_gtest(${target}): TIMEOUT is required")
  endif()
  set(label display)
  set(engine)
  if(arg_ENGINE)
    set(label engine)
    set(engine ENGINE)
  endif()
  kru_display_launcher(launcher ${engine})
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  gtest_discover_tests(${target}
    TEST_PREFIX "${arg_PREFIX}"
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES RUN_SERIAL TRUE TIMEOUT ${arg_TIMEOUT} LABELS ${label})
endfunction()
