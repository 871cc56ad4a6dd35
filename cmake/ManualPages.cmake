# pelora_install_manual_page(<page source>)
#
# Installs a manual page into the man folder of its section (the source's
# extension, e.g. pelora.1 into man1), compressed as Debian's policy asks
# (gzip -n, so that the bytes do not depend on the build's time). The page
# is compressed when the project is configured; a change to it configures
# again.
function(pelora_install_manual_page source)
  get_filename_component(name "${source}" NAME)
  get_filename_component(section "${source}" LAST_EXT)
  string(SUBSTRING "${section}" 1 -1 section)
  set(compressed "${CMAKE_BINARY_DIR}/man/${name}.gz")
  file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/man")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
  execute_process(COMMAND gzip -n -9 -c "${source}" OUTPUT_FILE "${compressed}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress the manual page ${source}")
  endif()
  install(FILES "${compressed}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man${section}" ${ARGN})
endfunction()
