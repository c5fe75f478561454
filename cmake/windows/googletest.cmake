# GoogleTest and GoogleMock from Debian's sources (package googletest, /usr/src/googletest),
# built static with mingw for the Windows test programs, under the names the Linux build uses
# (GTest::gtest, GTest::gtest_main, GTest::gmock). Their own warnings are not ours to fix.
set(KRU_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS ${KRU_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${KRU_GOOGLETEST_SOURCE} (apt install googletest)")
endif()
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${KRU_GOOGLETEST_SOURCE} googletest EXCLUDE_FROM_ALL SYSTEM)
foreach(target gtest gtest_main gmock gmock_main)
  target_compile_options(${target} PRIVATE -w)
endforeach()

# nlohmann/json is only headers; its folder alone, as /usr/include must not reach mingw.
set(_kru_json_include ${CMAKE_BINARY_DIR}/json-include)
if(NOT EXISTS ${_kru_json_include}/nlohmann)
  file(MAKE_DIRECTORY ${_kru_json_include})
  file(CREATE_LINK /usr/include/nlohmann ${_kru_json_include}/nlohmann SYMBOLIC)
endif()
add_library(kru_nlohmann_json INTERFACE)
target_include_directories(kru_nlohmann_json SYSTEM INTERFACE ${_kru_json_include})
add_library(nlohmann_json::nlohmann_json ALIAS kru_nlohmann_json)
