# The Debian package of the application, made by `cpack -G DEB` in the build
# folder (scripts/package). Its version is the application's own
# (PELORA_SHORT_VERSION, the build number as the package's revision); its
# libraries' packages come from dpkg-shlibdeps, the rest of what it needs at
# run time is listed here. dpkg's triggers refresh the desktop, MIME and
# icon caches, so the package carries no maintainer scripts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelora)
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
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libimage-exiftool-perl, liblensfun-data-v1, shared-mime-info")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
