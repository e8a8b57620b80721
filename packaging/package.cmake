# The test-station package: the program, its desktop entry and icon, built with
# `bash scripts/package.sh` (cpack -G DEB). The desktop entry starts the program on real boards.
# Packing needs only the program file, not every test and benchmark.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
install(TARGETS Kivmar_ADC RUNTIME DESTINATION bin)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kivmar-adc.desktop DESTINATION share/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kivmar-adc.svg DESTINATION share/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_NAME kivmar-adc)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kivmar")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tester of PCI-1713x analog-input boards and their divider fixture")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kivmar test station <station@kivmar.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The libraries the program links come from dpkg-shlibdeps; comedilib (which also brings the
# device group and its udev rule) and the window's font are named besides.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcomedi0, fonts-dejavu-core, fonts-liberation2")
include(CPack)
