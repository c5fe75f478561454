# Shipped binaries (the runtime and the engine library, which every package carries, and the
# packer) are stripped right after linking. Their debug information stays beside them in
# <file>.debug, which the stripped file names in its .gnu_debuglink section, so debuggers and
# crash reports find it.
option(KRU_STRIP_SHIPPED "Strip the runtime and the engine library, keeping <file>.debug" ON)

function(kru_ship_stripped target)
  if(NOT KRU_STRIP_SHIPPED OR KRU_SANITIZE OR CMAKE_BUILD_TYPE STREQUAL "Debug"
     OR NOT CMAKE_OBJCOPY)
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE_NAME:${target}>
            $<TARGET_FILE_NAME:${target}>.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-unneeded --remove-section=.comment
            --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug $<TARGET_FILE_NAME:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    COMMENT "Stripping ${target} (debug information in $<TARGET_FILE_NAME:${target}>.debug)"
    VERBATIM)
endfunction()
