# The test-station package: the program, its two desktop entries (real boards; the simulated board
# for practice), the icon, the AppStream metainfo, the manual page, the operator's guide, the
# README and an example archive.conf, built with
# `bash scripts/package.sh` (cpack -G DEB). Packing needs only the program file and the compressed
# documents, not every test and benchmark.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(KIVMAR_DOC_DIR share/doc/kivmar-adc)

# Debian keeps manual pages and the package's changelog compressed to the maximum, without a
# time stamp in the gzip header, so two builds of one source give the same files.
set(kivmar_gzipped)
foreach(pair "Kivmar_ADC.1;Kivmar_ADC.1.gz" "kivmar-line-view.1;kivmar-line-view.1.gz" "changelog;changelog.Debian.gz")
  list(GET pair 0 source)
  list(GET pair 1 target)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/packaging/${target}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/packaging
                     COMMAND gzip -9 -n -c ${CMAKE_CURRENT_LIST_DIR}/${source} > ${CMAKE_CURRENT_BINARY_DIR}/packaging/${target}
                     DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${source} VERBATIM)
  list(APPEND kivmar_gzipped ${CMAKE_CURRENT_BINARY_DIR}/packaging/${target})
endforeach()
add_custom_target(kivmar_package_documents DEPENDS ${kivmar_gzipped})
# Building the program file also readies what the package installs beside it.
add_dependencies(Kivmar_ADC kivmar_package_documents)
add_dependencies(kivmar-line-view kivmar_package_documents)

install(TARGETS Kivmar_ADC kivmar-line-view RUNTIME DESTINATION bin)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kivmar-adc.desktop ${CMAKE_CURRENT_LIST_DIR}/kivmar-adc-simulation.desktop
        DESTINATION share/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kivmar-adc.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/Kivmar_ADC.1.gz
              ${CMAKE_CURRENT_BINARY_DIR}/packaging/kivmar-line-view.1.gz DESTINATION share/man/man1)
# The line's view as a service, shipped disabled (nothing enables it), and its options, a
# configuration file of the package that an upgrade keeps as the administrator left it.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kivmar-line-view.service DESTINATION /lib/systemd/system)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/line-view.conf DESTINATION /etc/kivmar)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/packaging/conffiles "/etc/kivmar/line-view.conf\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/packaging/conffiles)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.Debian.gz ${CMAKE_CURRENT_LIST_DIR}/copyright
              ${CMAKE_SOURCE_DIR}/README.md
        DESTINATION ${KIVMAR_DOC_DIR})
# The README links to docs/operator-guide.md; the guide keeps its pictures beside it.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${KIVMAR_DOC_DIR}/docs)
# The simulated fixture's settings, which the simulation's desktop entry starts on (read, never written).
install(FILES ${CMAKE_SOURCE_DIR}/docs/examples/simulated-fixture.ini DESTINATION share/kivmar-adc)
# A station's shared archive, to copy to /etc/kivmar/archive.conf and fill in.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/archive.conf DESTINATION ${KIVMAR_DOC_DIR}/examples)
# What software centres show of the program.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/invalid.kivmar.KivmarADC.metainfo.xml DESTINATION share/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_NAME kivmar-adc)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The package's own revision: its changelog is Debian's changelog.Debian.gz.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_VENDOR "Kivmar")
set(CPACK_PACKAGE_CONTACT "Kivmar test station <station@kivmar.invalid>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kivmar test station <station@kivmar.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The first line is the synopsis; CPack indents the rest, the extended description, and marks
# its empty line as the paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "tester of PCI-1713x analog-input boards and their divider fixture
Kivmar ADC is the test station's program for 32-channel, 12-bit analog-input
boards of the PCI-1713 family and the fixture of voltage dividers that feeds
their inputs. It finds the boards, scans all 32 channels up to 32000 times at
up to 100000 cycles per second, shows live per-channel figures, marks values
outside four tolerances in red, chooses input ranges automatically and
self-tests the fixture after a full run. Runs can be saved as CSV files and
printed as a one-page PDF report with the verdict.

Real boards are reached through the kernel's comedi drivers and comedilib; a
simulated board, with its own desktop entry, lets a trainee practise without
one. The window and its messages are in Russian; it needs an X11 display.

kivmar-line-view serves a line's archive as read-only web pages for the
process engineer: yields, Pareto charts, each channel's capability and control
chart, the journal and each board's history (a systemd service, shipped
disabled, meant to sit behind nginx).")
# The libraries the program links come from dpkg-shlibdeps (comedilib and libpq among them). Named besides,
# as nothing links them: Qt's SQLite driver (the archive and the spool of every run), the window's
# fonts (its narrow face DejaVu Sans Condensed is in fonts-dejavu-extra), Qt's Russian texts and
# the plug-in that draws the window's SVG icon. Qt's PostgreSQL driver serves a line's shared
# archive, which a single station does without.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, fonts-dejavu-core, fonts-dejavu-extra, fonts-liberation2, qt6-translations-l10n, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql")
include(CPack)
