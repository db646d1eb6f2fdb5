# What is installed (the programs, their manual pages, the copyright file
# and the changelog) and the Debian package that CPack makes of it.

# The manual pages, with the version of this build, compressed as Debian asks.
find_program(FOLIO_GZIP gzip)
set(FOLIO_MANUALS)
foreach(page folio folio-check)
  configure_file(doc/${page}.1 ${PROJECT_BINARY_DIR}/${page}.1 @ONLY)
  if(FOLIO_GZIP)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${page}.1.gz
      COMMAND ${FOLIO_GZIP} -9 -n -f -k ${PROJECT_BINARY_DIR}/${page}.1
      DEPENDS ${PROJECT_BINARY_DIR}/${page}.1
      COMMENT "Compressing the manual page ${page}(1)")
    list(APPEND FOLIO_MANUALS ${PROJECT_BINARY_DIR}/${page}.1.gz)
  else()
    list(APPEND FOLIO_MANUALS ${PROJECT_BINARY_DIR}/${page}.1)
  endif()
endforeach()
add_custom_target(folio_manual ALL DEPENDS ${FOLIO_MANUALS})

# The licence, as a Debian copyright file: a header, then the terms of
# LICENSE (all after its copyright line), each line indented, a blank line
# written as ".".
set(FOLIO_CONTACT "The folio developers <folio@example.org>")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE FOLIO_LICENSE)
string(FIND "${FOLIO_LICENSE}" "Redistribution" FOLIO_TERMS_START)
string(SUBSTRING "${FOLIO_LICENSE}" ${FOLIO_TERMS_START} -1 FOLIO_LICENSE_TERMS)
string(STRIP "${FOLIO_LICENSE_TERMS}" FOLIO_LICENSE_TERMS)
string(REPLACE "\n\n" "\n.\n" FOLIO_LICENSE_TERMS "${FOLIO_LICENSE_TERMS}")
string(REPLACE "\n" "\n " FOLIO_LICENSE_TERMS " ${FOLIO_LICENSE_TERMS}")
configure_file(doc/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)

# The changelog, in Debian's format, compressed as Debian asks.
configure_file(doc/changelog ${PROJECT_BINARY_DIR}/changelog COPYONLY)
if(FOLIO_GZIP)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
    COMMAND ${FOLIO_GZIP} -9 -n -f -k ${PROJECT_BINARY_DIR}/changelog
    DEPENDS ${PROJECT_BINARY_DIR}/changelog
    COMMENT "Compressing the changelog")
  set(FOLIO_CHANGELOG ${PROJECT_BINARY_DIR}/changelog.gz)
else()
  set(FOLIO_CHANGELOG ${PROJECT_BINARY_DIR}/changelog)
endif()
add_custom_target(folio_changelog ALL DEPENDS ${FOLIO_CHANGELOG})

include(GNUInstallDirs)
install(TARGETS folio folio-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${FOLIO_MANUALS} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${FOLIO_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# cpack -G DEB: folio_VERSION_ARCH.deb
set(CPACK_PACKAGE_NAME folio)
set(CPACK_PACKAGE_VENDOR "The folio developers")
set(CPACK_PACKAGE_CONTACT "${FOLIO_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "convert printer-layout text to the IETF plain-text layout and check it")
set(CPACK_VERBATIM_VARIABLES ON)
# Debian shows the long description as it stands: lines of 80 columns at most.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "folio turns text laid out for a line printer (overstruck bold and underline\n"
  "drawn with carriage returns, form feeds between pages, a left margin that may\n"
  "hold line numbers) into the plain-text page layout of RFCs and\n"
  "Internet-Drafts. It checks the result against the limits of that layout (72\n"
  "columns a line, 58 lines a page, printable ASCII, nothing but blanks and\n"
  "digits in the removed margin), marks every violation in the output with #@\n"
  "and prints a summary for each file. folio-check makes the same conversion and\n"
  "reports its findings as compilers report errors, FILE:LINE:COLUMN, or as\n"
  "JSON, GitHub Actions annotations or SARIF, with an exit status that tells\n"
  "whether the document is clean.")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
