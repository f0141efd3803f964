# Run by cpack once the files are staged for the Debian package: puts the
# lintian overrides where lintian looks for them. They speak of the package
# alone, so an install into a prefix does not write them.
# Reads CPACK_TEMPORARY_INSTALL_DIRECTORY, CPACK_PACKAGING_INSTALL_PREFIX and
# CPACK_TAB2FIXED_LINTIAN_OVERRIDES, the file in the source tree.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(folder "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides")
file(MAKE_DIRECTORY "${folder}")
file(COPY_FILE "${CPACK_TAB2FIXED_LINTIAN_OVERRIDES}" "${folder}/tab2fixed")
file(CHMOD "${folder}/tab2fixed" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
