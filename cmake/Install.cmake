# What `cmake --install` and `cpack` put in place: both programs, their
# manual pages (compressed where gzip is found; as text on Windows), the
# license and changelog, and a CMake package that converts sources in
# other projects. cpack makes a Debian package, or a ZIP for Windows.
include(CMakePackageConfigHelpers)

install(TARGETS tab2fixed tab2fixed-check EXPORT tab2fixedTargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped program keeps no compiler notes either.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program tab2fixed tab2fixed-check)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}${CMAKE_EXECUTABLE_SUFFIX}\")
    endforeach()
  endif()")

if(WIN32)
  # Windows has no man: the pages go as plain text, rendered by groff where
  # it is found, beside the README, the license and the changelog, all with
  # CR LF line ends, as Windows editors expect.
  find_program(TAB2FIXED_GROFF groff)
  set(dos_text ${PROJECT_SOURCE_DIR}/cmake/DosText.cmake)
  foreach(page tab2fixed tab2fixed-check)
    if(TAB2FIXED_GROFF)
      add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/doc/${page}.txt
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
        COMMAND ${TAB2FIXED_GROFF} -man -Tascii -P -c -P -b -P -u ${PROJECT_SOURCE_DIR}/man/${page}.1
                > ${PROJECT_BINARY_DIR}/doc/${page}.unix.txt
        COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_BINARY_DIR}/doc/${page}.unix.txt
                -DOUTPUT=${PROJECT_BINARY_DIR}/doc/${page}.txt -P ${dos_text}
        DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}.1 ${dos_text})
      list(APPEND documents ${PROJECT_BINARY_DIR}/doc/${page}.txt)
    else()
      set(text_sources ${text_sources} man/${page}.1)
    endif()
  endforeach()
  foreach(text README.md LICENSE CHANGELOG.md ${text_sources})
    get_filename_component(name ${text} NAME)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/doc/${name}
      COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/${text} -DOUTPUT=${PROJECT_BINARY_DIR}/doc/${name}
              -P ${dos_text}
      DEPENDS ${PROJECT_SOURCE_DIR}/${text} ${dos_text})
    list(APPEND documents ${PROJECT_BINARY_DIR}/doc/${name})
  endforeach()
  add_custom_target(windows_docs ALL DEPENDS ${documents})
  install(FILES ${documents} DESTINATION doc)
else()
  # Manual pages and the changelog are compressed as Debian ships them:
  # gzip -9n, without a name or time stamp, so the bytes are reproducible.
  find_program(TAB2FIXED_GZIP gzip)
  set(doc_folder ${CMAKE_INSTALL_DATADIR}/doc/tab2fixed)
  foreach(page tab2fixed.1 tab2fixed-check.1)
    if(TAB2FIXED_GZIP)
      add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man/${page}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
        COMMAND ${TAB2FIXED_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/man/${page} > ${PROJECT_BINARY_DIR}/man/${page}.gz
        DEPENDS ${PROJECT_SOURCE_DIR}/man/${page})
      list(APPEND compressed ${PROJECT_BINARY_DIR}/man/${page}.gz)
      install(FILES ${PROJECT_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    else()
      install(FILES man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
  endforeach()
  # The changelog, kept as CHANGELOG.md, is shipped in Debian's format.
  set(TAB2FIXED_MAINTAINER "tab2fixed maintainers <maintainers@users.noreply.c-seed-edd888d0.example>"
      CACHE STRING "The Maintainer field of the Debian package")
  if(TAB2FIXED_GZIP)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
      COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DOUTPUT=${PROJECT_BINARY_DIR}/changelog
              -DMAINTAINER=${TAB2FIXED_MAINTAINER} -P ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake
      COMMAND ${TAB2FIXED_GZIP} -9nf ${PROJECT_BINARY_DIR}/changelog
      DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake
      VERBATIM)
    add_custom_target(compressed_docs ALL DEPENDS ${compressed} ${PROJECT_BINARY_DIR}/changelog.gz)
    install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${doc_folder})
  else()
    install(FILES CHANGELOG.md DESTINATION ${doc_folder})
  endif()
  install(FILES packaging/copyright DESTINATION ${doc_folder})
  # The lintian overrides go into the Debian package alone (cpack adds them
  # to what it stages), never into a prefix.
  set(CPACK_TAB2FIXED_LINTIAN_OVERRIDES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides)
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebianOverrides.cmake)
endif()

# find_package(tab2fixed) in other projects: the programs as imported
# targets and tab2fixed_convert().
set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/tab2fixed)
# The programs as imported targets tab2fixed::tab2fixed and
# tab2fixed::tab2fixed-check, written by CMake with the platform's paths.
install(EXPORT tab2fixedTargets NAMESPACE tab2fixed:: DESTINATION ${package_folder})
configure_package_config_file(cmake/tab2fixedConfig.cmake.in ${PROJECT_BINARY_DIR}/tab2fixedConfig.cmake
  INSTALL_DESTINATION ${package_folder})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/tab2fixedConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/tab2fixedConfig.cmake ${PROJECT_BINARY_DIR}/tab2fixedConfigVersion.cmake
  cmake/tab2fixedConvert.cmake cmake/tab2fixedRun.cmake DESTINATION ${package_folder})

# `cpack -G DEB` in the build folder: a Debian package of the same files.
set(CPACK_PACKAGE_NAME tab2fixed)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rewrite tab-form Fortran source into fixed columns")
set(CPACK_PACKAGE_DESCRIPTION "tab2fixed reads Fortran source written in tab form (label, TAB, optional
continuation mark, statement) from an MS-DOS text file and writes it in the
fixed-column layout of fixed-form Fortran: label in columns 1-5,
continuation mark in column 6, statement from column 7, TABs expanded on
8-column stops, inline comments after an exclamation mark lined up, CR LF
line ends. tab2fixed-check reports where the conversion changes what a
fixed-form compiler reads.")
set(CPACK_PACKAGE_CONTACT ${TAB2FIXED_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TAB2FIXED_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  # `cpack -G ZIP`: both programs and their documents in one archive.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME tab2fixed-${PROJECT_VERSION}-windows-x86_64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
include(CPack)
