# Install rules and packages.
#   cmake --install build --prefix /usr/local
#   cpack --config build/CPackConfig.cmake -B build/packages
# On Linux cpack makes a .tar.gz and a .deb; in a Windows build
# (cmake/mingw-w64-x86_64.cmake) a .zip.
include(GNUInstallDirs)

if(WIN32)
  # One folder: zov_pre.exe beside its README and example configuration.
  install(TARGETS zov_pre RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/examples/zov.ini DESTINATION examples)
else()
  install(TARGETS zov_pre RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The manual page is installed compressed, as man-db and Debian expect.
  set(zov_man_page ${PROJECT_SOURCE_DIR}/docs/zov_pre.1)
  find_program(ZOV_GZIP gzip)
  if(ZOV_GZIP)
    set(zov_man_page_gz ${PROJECT_BINARY_DIR}/zov_pre.1.gz)
    add_custom_command(
      OUTPUT ${zov_man_page_gz}
      COMMAND ${ZOV_GZIP} -9 -n -c ${zov_man_page} > ${zov_man_page_gz}
      DEPENDS ${zov_man_page}
      COMMENT "Compressing the manual page")
    add_custom_target(zov_man_page ALL DEPENDS ${zov_man_page_gz})
    install(FILES ${zov_man_page_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    install(FILES ${zov_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/examples/zov.ini
          DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endif()

set(CPACK_PACKAGE_NAME zov_pre)
set(CPACK_PACKAGE_VENDOR "zov_pre")
set(CPACK_PACKAGE_CONTACT "zov_pre maintainers <zov-pre@example.org>"
    CACHE STRING "Maintainer named in the packages")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Preprocessor that turns Doom WAD data into a TDT texture table")
set(CPACK_PACKAGE_DESCRIPTION
    "zov_pre reads a configuration file, a Doom IWAD and an optional PWAD, and\n\
writes one binary TDT file: the wall texture table (size, shared columns,\n\
see-through pixels), the names of the flats, colormaps and 64 KB lumps, and\n\
the painful and 64x64-grid flat lists of the configuration.")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR TGZ DEB)
  # Debian package names allow no "_".
  set(CPACK_DEBIAN_PACKAGE_NAME zov-pre)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The C and C++ runtime libraries the binary links, found by dpkg-shlibdeps.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "freedoom | freedm")
endif()

include(CPack)
