# The Debian package of the application, made by `cpack -G DEB` in the build
# folder (scripts/package). Its version is the application's own
# (PELORA_SHORT_VERSION, the build number as the package's revision); its
# libraries' packages come from dpkg-shlibdeps, the rest of what it needs at
# run time is listed here. dpkg's triggers refresh the desktop, MIME and
# icon caches, so the package carries no maintainer scripts.
set(CPACK_GENERATOR DEB)
# The release channel's package is "pelora"; a build of another channel
# says so in its name ("pelora-beta", "pelora-dev"). They install the same
# files, so each replaces the others.
set(_pelora_channel_packages pelora pelora-beta pelora-dev)
if(PELORA_DISTRIBUTION_CHANNEL STREQUAL "release")
  set(CPACK_PACKAGE_NAME pelora)
else()
  set(CPACK_PACKAGE_NAME "pelora-${PELORA_DISTRIBUTION_CHANNEL}")
endif()
set(_pelora_other_packages ${_pelora_channel_packages})
list(REMOVE_ITEM _pelora_other_packages "${CPACK_PACKAGE_NAME}")
list(JOIN _pelora_other_packages ", " _pelora_other_packages)
set(CPACK_DEBIAN_PACKAGE_CONFLICTS "${_pelora_other_packages}")
set(CPACK_DEBIAN_PACKAGE_REPLACES "${_pelora_other_packages}")
set(CPACK_PACKAGE_VENDOR "Sorvanel")
set(PELORA_PACKAGE_MAINTAINER "Pelora developers <pelora@sorvanel.co>" CACHE STRING
    "The Debian package's Maintainer field: name and address of who answers for the package")
set(CPACK_PACKAGE_CONTACT "${PELORA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "photo editor: cull, develop and export photos")
set(CPACK_PACKAGE_DESCRIPTION "Pelora keeps photos in projects: import them from cards, cameras and
folders, cull them with stars, rejects, groups and filters, develop RAW
files without touching the originals, and export the chosen ones.")
set(CPACK_PACKAGE_VERSION "${PELORA_SHORT_VERSION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION "${PELORA_SHORT_VERSION}")
if(PELORA_BUILD_NUMBER)
  set(CPACK_DEBIAN_PACKAGE_RELEASE "${PELORA_BUILD_NUMBER}")
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libarchive and libcurl are opened when a Lensfun database update first
# runs, not linked, so the libraries the programs link do not name them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libimage-exiftool-perl, liblensfun-data-v1, shared-mime-info, libarchive13, libcurl4")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

# The two files Debian asks of every package in its documentation folder:
# the copyright and a compressed changelog of the package's version.
set(_pelora_docs "${CMAKE_BINARY_DIR}/package-docs")
set(_pelora_copyright "${PELORA_COPYRIGHT}")
if(NOT _pelora_copyright)
  set(_pelora_copyright "the Pelora developers")
endif()
file(WRITE "${_pelora_docs}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Pelora

Files: *
Copyright: ${_pelora_copyright}
License: LicenseRef-proprietary
 All rights reserved. The libraries Pelora is built on keep their own
 licences; the About window lists them.
")
set(_pelora_package_version "${CPACK_DEBIAN_PACKAGE_VERSION}")
if(CPACK_DEBIAN_PACKAGE_RELEASE)
  string(APPEND _pelora_package_version "-${CPACK_DEBIAN_PACKAGE_RELEASE}")
endif()
string(TIMESTAMP _pelora_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${_pelora_docs}/changelog.Debian"
"${CPACK_PACKAGE_NAME} (${_pelora_package_version}) unstable; urgency=medium

  * Pelora ${PELORA_SHORT_VERSION}, build ${PELORA_BUILD_NUMBER} (${PELORA_DISTRIBUTION_CHANNEL}).

 -- ${PELORA_PACKAGE_MAINTAINER}  ${_pelora_changelog_date}
")
execute_process(COMMAND gzip -n -9 -f "${_pelora_docs}/changelog.Debian" RESULT_VARIABLE _pelora_gzip)
if(NOT _pelora_gzip EQUAL 0)
  message(FATAL_ERROR "gzip could not compress the package's changelog")
endif()
install(FILES "${_pelora_docs}/copyright" "${_pelora_docs}/changelog.Debian.gz"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})

include(CPack)
