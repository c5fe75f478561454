# kru_add_window_test(<target> <sources...> TIMEOUT <seconds>
#                     PREFIX <prefix> | TEST <name>
#                     [LIBRARIES <libraries...>] [DEFINITIONS <definitions...>]
#                     [DEPENDS <targets...>])
# A gtest program that packs fixture applications with kestrune (support/packed_app.h) and
# drives them with the real engine in real windows. With PREFIX each of its tests runs in its
# own display; with TEST the whole program is the one test <name>, in one display. The folder's
# app/, when there is one, holds the fixture's pages: KRU_FIXTURE_APP_DIR.
function(kru_add_window_test target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX;TEST;TIMEOUT" "LIBRARIES;DEFINITIONS;DEPENDS")
  if(NOT arg_TIMEOUT OR (NOT arg_PREFIX AND NOT arg_TEST))
    message(FATAL_ERROR "kru_add_window_test(${target}): TIMEOUT and PREFIX or TEST are required")
  endif()
  add_executable(${target} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PRIVATE
    kru_test_packed_app kru_test_support ${arg_LIBRARIES}
    PkgConfig::GLIB nlohmann_json::nlohmann_json GTest::gtest_main)
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/app)
    list(APPEND arg_DEFINITIONS KRU_FIXTURE_APP_DIR="${CMAKE_CURRENT_SOURCE_DIR}/app")
  endif()
  if(arg_DEFINITIONS)
    target_compile_definitions(${target} PRIVATE ${arg_DEFINITIONS})
  endif()
  add_dependencies(${target} kestrune KestruneRuntime kru_webview2_loader ${arg_DEPENDS})
  if(arg_TEST)
    kru_add_display_test(${arg_TEST} ${target} ${arg_TIMEOUT} ENGINE RUN_SERIAL TRUE)
  else()
    kru_add_display_gtest(${target} PREFIX "${arg_PREFIX}" TIMEOUT ${arg_TIMEOUT} ENGINE)
  endif()
endfunction()
