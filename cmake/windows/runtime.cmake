# KestruneRuntime.exe: the start-up sequence, the browser form and the page bridge's host
# services over the Win32 window layer and the WebView2 backend. The Linux build lists the
# same sources in src/runtime, src/forms, src/shared/browser and src/shared/bridge.
set(_src ${KRU_ROOT}/src)

# The page's client library, carried inside the program.
set(_kru_js_cpp ${CMAKE_BINARY_DIR}/resources/kru_js_embedded.cpp)
add_custom_command(
  OUTPUT ${_kru_js_cpp}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${KRU_ROOT}/resources/kru.js -DOUTPUT=${_kru_js_cpp}
          -DFUNCTION=KruSharedJavascript -P ${KRU_ROOT}/resources/cmake/embed_text.cmake
  DEPENDS ${KRU_ROOT}/resources/kru.js ${KRU_ROOT}/resources/cmake/embed_text.cmake
  COMMENT "Embedding kru.js"
  VERBATIM)
add_library(kru_resources STATIC ${_kru_js_cpp})
target_include_directories(kru_resources PUBLIC ${KRU_ROOT})
target_link_libraries(kru_resources PUBLIC kru_config)

add_library(kru_forms STATIC ${_src}/forms/win11_forms.cpp)
target_link_libraries(kru_forms PUBLIC kru_ui)

add_library(kru_browser STATIC
  ${_src}/shared/browser/app_request.cpp
  ${_src}/shared/browser/archive_body_stream.cpp
  ${_src}/shared/browser/read_ahead_buffer.cpp
  ${_src}/shared/browser/http_range.cpp
  ${_src}/shared/browser/browser_form.cpp
  ${_src}/shared/browser/browser_hosting.cpp
  ${_src}/shared/browser/console_relay.cpp
  ${_src}/shared/browser/edge_ex.cpp
  ${_src}/shared/browser/edge_ex_events.cpp
  ${_src}/shared/browser/outside_links.cpp)
target_link_libraries(kru_browser
  PUBLIC kru_config kru_ui
  PRIVATE kru_platform_core kru_platform_system kru_platform_basics kru_strings kru_archive
          kru_settings kru_resources kru_engine_core kru_engine_loader_client)

# The host services of the function groups: the real window, menus, tray and notifications.
set(_kru_windows_bridge_hosts App Window Dialogs Files System Registry MainMenu)
set(KRU_HOST_DECLARATIONS "")
set(KRU_HOST_CALLS "")
set(_kru_host_sources "")
foreach(name IN LISTS _kru_windows_bridge_hosts)
  string(APPEND KRU_HOST_DECLARATIONS
    "void Provide${name}Host(TBrowserExternalModule& module, const TBridgeHostForms& forms);\n")
  string(APPEND KRU_HOST_CALLS "  Provide${name}Host(module, forms);\n")
endforeach()
configure_file(${_src}/shared/bridge/bridge_hosts.cpp.in
               ${CMAKE_BINARY_DIR}/shared/bridge/bridge_hosts.cpp @ONLY)
add_library(kru_bridge STATIC
  ${_src}/shared/bridge/bridge_glue.cpp
  ${_src}/shared/bridge/app_host.cpp
  ${_src}/shared/bridge/window_host.cpp
  ${_src}/shared/bridge/dialogs_host.cpp
  ${_src}/shared/bridge/files_host.cpp
  ${_src}/shared/bridge/system_host.cpp
  ${_src}/shared/bridge/registry_host.cpp
  ${_src}/shared/bridge/main_menu_host.cpp
  ${CMAKE_BINARY_DIR}/shared/bridge/bridge_hosts.cpp)
target_link_libraries(kru_bridge
  PUBLIC kru_bridge_core kru_config
  PRIVATE kru_ui kru_tray kru_browser kru_resources kru_platform_desktop kru_platform_system
          kru_platform_registry kru_settings kru_strings kru_styles nlohmann_json::nlohmann_json)

add_library(kru_runtime_core STATIC
  ${_src}/runtime/exe_zip_loader.cpp
  ${_src}/runtime/dev_session.cpp
  ${_src}/runtime/dev_server_grant.cpp
  ${_src}/runtime/dev_server_wait.cpp
  ${_src}/runtime/dev_reload.cpp
  ${_src}/runtime/main_form.cpp
  ${_src}/runtime/downloads.cpp
  ${_src}/runtime/edge_installer_form.cpp
  ${_src}/runtime/require_password_form.cpp
  ${_src}/runtime/localized_messages.cpp)
target_link_libraries(kru_runtime_core PUBLIC
  kru_config kru_forms kru_ui kru_system kru_platform_system kru_security kru_archive
  kru_settings kru_browser kru_bridge kru_exe_resources kru_platform_basics kru_platform_core
  kru_platform_files kru_platform_desktop kru_platform_main_loop kru_platform_notice
  kru_strings kru_styles kru_engine_loader_client)

# A program of the Windows subsystem: no console window opens with it.
# Its manifest asks for version 6 of the common controls and UTF-8 as the narrow code page;
# its icon and version texts are what `kestrune pack` replaces.
# Shipped stripped, as every packed application carries it; sections no code reaches are
# dropped.
enable_language(RC)
string(REPLACE "." "," KRU_VERSION_COMMAS "${PROJECT_VERSION},0")
# windres ends a text at its first zero: the room is spaces.
string(REPEAT " " 100 KRU_ROOM)
set(KRU_RESOURCES ${KRU_ROOT}/resources/windows)
configure_file(${KRU_RESOURCES}/runtime.rc.in ${CMAKE_BINARY_DIR}/resources/runtime.rc @ONLY)
add_executable(KestruneRuntime WIN32 ${_src}/runtime/main.cpp ${CMAKE_BINARY_DIR}/resources/runtime.rc)
set_source_files_properties(${CMAKE_BINARY_DIR}/resources/runtime.rc PROPERTIES
  OBJECT_DEPENDS "${KRU_RESOURCES}/KestruneRuntime.exe.manifest;${KRU_RESOURCES}/kestrune.ico")
target_link_libraries(KestruneRuntime PRIVATE kru_runtime_core kru_styles)
target_link_options(KestruneRuntime PRIVATE -Wl,--gc-sections -s)
