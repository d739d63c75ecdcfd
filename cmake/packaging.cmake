# Install rules and packages.
#   cmake --install build --prefix /usr/local
#   cpack --config build/CPackConfig.cmake -B build/packages
# On Linux cpack makes a .tar.gz and a .deb; in a Windows build
# (cmake/mingw-w64-x86_64.cmake) a .zip.
# The documentation folder is named for the package, as Debian names it.
set(CMAKE_INSTALL_DOCDIR share/doc/zov-pre)
include(GNUInstallDirs)

# The example: its configuration and the WADs it names (made at build time, see
# examples/CMakeLists.txt), in one folder that a user copies and runs in.
set(zov_example_files
    ${PROJECT_SOURCE_DIR}/examples/zov.ini
    ${PROJECT_BINARY_DIR}/example/iwad.wad
    ${PROJECT_BINARY_DIR}/example/pwad.wad)

if(WIN32)
  # One folder: zov_pre.exe beside its documentation, licence and example. It is named
  # zov_pre whatever the version, so that the .zip (named for its version) unpacks into
  # the folder that README.txt and README.md name in their commands (C:\zov_pre). Text
  # files get CR LF line ends, as Windows editors expect.
  set(zov_windows_folder zov_pre)
  set(zov_windows_text ${PROJECT_BINARY_DIR}/windows-text)
  configure_file(${PROJECT_SOURCE_DIR}/docs/README-windows.txt ${zov_windows_text}/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${zov_windows_text}/LICENSE
                 @ONLY NEWLINE_STYLE CRLF)
  # The manual pages as plain text, rendered from their sources at build time.
  find_program(ZOV_GROFF groff)
  if(ZOV_GROFF)
    set(zov_manual_texts)
    foreach(program zov_pre zov_tdt)
      set(zov_manual_text ${zov_windows_text}/${program}.txt)
      add_custom_command(
        OUTPUT ${zov_manual_text}
        COMMAND ${CMAKE_COMMAND} -DGROFF=${ZOV_GROFF} -DINPUT=${PROJECT_SOURCE_DIR}/docs/${program}.1
                -DOUTPUT=${zov_manual_text} -P ${PROJECT_SOURCE_DIR}/cmake/render_manual.cmake
        DEPENDS ${PROJECT_SOURCE_DIR}/docs/${program}.1 ${PROJECT_SOURCE_DIR}/cmake/render_manual.cmake
        COMMENT "Rendering the manual page of ${program} as text")
      list(APPEND zov_manual_texts ${zov_manual_text})
    endforeach()
    add_custom_target(zov_manual_text ALL DEPENDS ${zov_manual_texts})
    install(FILES ${zov_manual_texts} DESTINATION ${zov_windows_folder})
  else()
    message(WARNING "groff not found: the .zip will not carry zov_pre.txt and zov_tdt.txt (apt-get install groff-base)")
  endif()
  install(TARGETS zov_pre zov_tdt RUNTIME DESTINATION ${zov_windows_folder})
  install(FILES ${zov_windows_text}/README.txt ${zov_windows_text}/LICENSE
                ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${zov_windows_folder})
  install(FILES ${zov_example_files} DESTINATION ${zov_windows_folder}/examples)
else()
  install(TARGETS zov_pre zov_tdt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The manual pages are installed compressed, as man-db and Debian expect.
  find_program(ZOV_GZIP gzip)
  set(zov_man_pages_gz)
  foreach(program zov_pre zov_tdt)
    set(zov_man_page ${PROJECT_SOURCE_DIR}/docs/${program}.1)
    if(ZOV_GZIP)
      set(zov_man_page_gz ${PROJECT_BINARY_DIR}/${program}.1.gz)
      add_custom_command(
        OUTPUT ${zov_man_page_gz}
        COMMAND ${ZOV_GZIP} -9 -n -c ${zov_man_page} > ${zov_man_page_gz}
        DEPENDS ${zov_man_page}
        COMMENT "Compressing the manual page of ${program}")
      list(APPEND zov_man_pages_gz ${zov_man_page_gz})
      install(FILES ${zov_man_page_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    else()
      install(FILES ${zov_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
  endforeach()
  if(zov_man_pages_gz)
    add_custom_target(zov_man_page ALL DEPENDS ${zov_man_pages_gz})
  endif()
  # copyright: the licence statement in Debian's machine-readable form.
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/docs/debian-copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
  install(FILES ${zov_example_files} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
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
the painful and 64x64-grid flat lists of the configuration. zov_tdt reads a\n\
TDT file back: it shows, prints as JSON, compares and checks it.")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  # The install's one folder is the .zip's top level (see zov_windows_folder).
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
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
