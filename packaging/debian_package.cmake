# The Debian package, made by CPack from the install rules (install.cmake):
#
#   scripts/package.sh            build-package/kaliven_<version>-1_<arch>.deb
#
# The package installs under CMAKE_INSTALL_PREFIX, the prefix the programs
# were built for (so that the editor finds share/kaliven/KALIVEN.HLP where
# the package puts it); scripts/package.sh configures /usr, as Debian
# packages use. Its dependencies are the shared libraries the programs
# link, as dpkg-shlibdeps finds them.

set(KALIVEN_PACKAGE_MAINTAINER "KALIVEN maintainers <kaliven@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kaliven)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KALIVEN")
set(CPACK_PACKAGE_CONTACT ${KALIVEN_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rotates the display screens of a bulletin board system")
# The long description; CPack puts the summary above it and indents it.
set(CPACK_PACKAGE_DESCRIPTION "KALIVEN replaces the screens a BBS shows its callers (ANSI, plain text or
colour-code files) by rotation sets: up to 100 source screens per
destination, chosen at random or in sequence, by weekday, date window
(repeated every year if wanted), time of day and priority. A screen that a
caller is being shown is never overwritten.

The package holds the engine kaliven (run on every node from cron, a
systemd timer or a BBS event; kaliven --plan shows what a run would rotate
without writing anything), the editor morvdata, the database pack utility
prundex, their manual pages and an example site.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KALIVEN_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
include(CPack)
