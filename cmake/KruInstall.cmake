# `make install PREFIX=DIR` (cmake --install): the packer in bin/, the runtime and the
# engine library in lib/kestrune/, where an installed packer looks for them
# (src/tools/install_layout.h). `make package`: the same as a Debian package (CPack).
install(TARGETS kestrune RUNTIME DESTINATION bin)
install(TARGETS KestruneRuntime RUNTIME DESTINATION lib/kestrune)
install(TARGETS kru_webview2_loader LIBRARY DESTINATION lib/kestrune)
install(FILES ${CMAKE_SOURCE_DIR}/docs/settings.md ${CMAKE_SOURCE_DIR}/resources/kru.d.ts
        DESTINATION share/doc/kestrune)

set(CPACK_PACKAGE_NAME kestrune)
set(CPACK_PACKAGE_VENDOR "Kestrune")
set(CPACK_PACKAGE_CONTACT "Kestrune developers <kestrune@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Turns a web application into one desktop executable")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The libraries the binaries link (GTK, WebKitGTK, zlib...) become the package's dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
