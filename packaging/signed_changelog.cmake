# Run by CPack once the package's files are in its staging folder: the
# package's changelog, packaging/changelog with every entry signed by the
# package's maintainer, gzipped as Debian has it (usr/share/doc/PACKAGE/
# changelog.gz of a native package). It refuses a package without a real
# maintainer ("Name <user@host.domain>"), and a changelog whose latest
# entry is not the package's version.
set(maintainer "${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
if(NOT maintainer MATCHES "^[^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ ]+\\.[^<>@ .]+>$")
  message(FATAL_ERROR "The package needs its maintainer as \"Name <address>\", not \"${maintainer}\": "
                      "make package MAINTAINER=\"Name <address>\" (or set DEBFULLNAME and DEBEMAIL)")
endif()
file(READ ${CPACK_IFS_CHANGELOG} text)
if(NOT text MATCHES "^${CPACK_PACKAGE_NAME} \\(([^)]*)\\)" OR NOT CMAKE_MATCH_1 STREQUAL CPACK_PACKAGE_VERSION)
  message(FATAL_ERROR "${CPACK_IFS_CHANGELOG}: its latest entry is not ${CPACK_PACKAGE_NAME} "
                      "(${CPACK_PACKAGE_VERSION}), the package's version")
endif()
string(REPLACE "@MAINTAINER@" "${maintainer}" text "${text}")
set(docs ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_IFS_DOCDIR})
if(NOT IS_DIRECTORY ${docs})
  message(FATAL_ERROR "signed_changelog.cmake: no ${docs} in the package's files")
endif()
file(WRITE ${docs}/changelog "${text}")
execute_process(COMMAND gzip -9 -n -f ${docs}/changelog RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip -9 -n ${docs}/changelog failed")
endif()
