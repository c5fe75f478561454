# The page bridge for the Windows build: the module, its replies and argument reading, and
# every function group (the Linux build's src/shared/bridge/CMakeLists.txt lists them too).
# The host services that give the groups a window, menus and notifications come with the
# Win32 window layer.
set(_bridge ${KRU_ROOT}/src/shared/bridge)
set(_kru_windows_bridge_groups App Window Dialogs Files FileReading FileWriting Folders Base64
    System Shell Registry Themes MainMenu TrayMenu)
add_library(kru_bridge_core STATIC
  ${_bridge}/bridge_json.cpp
  ${_bridge}/bridge_json_parser.cpp
  ${_bridge}/bridge_convert.cpp
  ${_bridge}/bridge_function_table.cpp
  ${_bridge}/browser_external_module.cpp
  ${_bridge}/message_notice.cpp
  ${_bridge}/file_paths.cpp
  ${_bridge}/file_contents.cpp
  ${_bridge}/app_functions.cpp
  ${_bridge}/window_functions.cpp
  ${_bridge}/dialogs_functions.cpp
  ${_bridge}/files_functions.cpp
  ${_bridge}/file_reading_functions.cpp
  ${_bridge}/file_writing_functions.cpp
  ${_bridge}/folders_functions.cpp
  ${_bridge}/base64_functions.cpp
  ${_bridge}/registry_functions.cpp
  ${_bridge}/main_menu_functions.cpp
  ${_bridge}/menu_functions.cpp
  ${_bridge}/menu_model.cpp
  ${_bridge}/menu_shortcut.cpp
  ${_bridge}/tray_menu_functions.cpp
  ${_bridge}/system_functions.cpp
  ${_bridge}/shell_functions.cpp
  ${_bridge}/themes_functions.cpp)
target_link_libraries(kru_bridge_core
  PUBLIC kru_config
  PRIVATE kru_strings kru_settings kru_archive kru_platform_core kru_platform_files
          kru_platform_main_loop kru_platform_notice nlohmann_json::nlohmann_json
          kru_platform_registry kru_platform_basics kru_system kru_styles
          kru_platform_desktop)

set(KRU_GROUP_DECLARATIONS "")
set(KRU_GROUP_LIST "")
foreach(name IN LISTS _kru_windows_bridge_groups)
  string(APPEND KRU_GROUP_DECLARATIONS "TBridgeGroup ${name}FunctionGroup();\n")
  string(APPEND KRU_GROUP_LIST "      ${name}FunctionGroup(),\n")
endforeach()
configure_file(${_bridge}/bridge_groups.cpp.in ${CMAKE_BINARY_DIR}/shared/bridge/bridge_groups.cpp
               @ONLY)
target_sources(kru_bridge_core PRIVATE ${CMAKE_BINARY_DIR}/shared/bridge/bridge_groups.cpp)

# Frames of the direct channel between a web process and its view.
add_library(kru_bridge_channel STATIC ${_bridge}/channel_frames.cpp)
target_link_libraries(kru_bridge_channel PUBLIC kru_config PRIVATE kru_platform_core)
