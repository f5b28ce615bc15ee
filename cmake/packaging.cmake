# The Windows zip (cpack -G ZIP in build/windows): the programs, the README
# with the pages and pictures it links to (in docs/, as in the repository,
# so that its links lead to them), the licence and the manual pages as plain
# text (groff's ASCII, without bold or underline, so that the command
# prompt's type shows them in any code page). Every text file has CR LF line
# ends, as Notepad and type read text.
if(WIN32)
  find_program(GROFF_PROGRAM groff REQUIRED)
  set(zip_text ${CMAKE_BINARY_DIR}/zip-text)
  set(sifter_zip_texts "")
  # crlf(SOURCE DESTINATION): DESTINATION below zip-text, from SOURCE.
  function(sifter_crlf source destination)
    set(out ${zip_text}/${destination})
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DIN=${source} -DOUT=${out} -P ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
      DEPENDS ${source} ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
      VERBATIM)
    set(sifter_zip_texts ${sifter_zip_texts} ${out} PARENT_SCOPE)
  endfunction()
  foreach(page sifter sifter-preview sifter-mkbbs sifter-undo)
    set(text ${CMAKE_BINARY_DIR}/manual/${page}.txt)
    add_custom_command(OUTPUT ${text}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/manual
      COMMAND ${GROFF_PROGRAM} -man -Tascii -P-cbou ${CMAKE_SOURCE_DIR}/docs/${page}.1 > ${text}
      DEPENDS ${CMAKE_SOURCE_DIR}/docs/${page}.1
      VERBATIM)
    sifter_crlf(${text} manual/${page}.txt)
  endforeach()
  sifter_crlf(${CMAKE_SOURCE_DIR}/README.md README.md)
  sifter_crlf(${CMAKE_SOURCE_DIR}/LICENSE LICENSE.txt)
  sifter_crlf(${CMAKE_SOURCE_DIR}/docs/windows.md docs/windows.md)
  sifter_crlf(${CMAKE_SOURCE_DIR}/docs/hacking.md docs/hacking.md)
  add_custom_target(sifter_text_pages ALL DEPENDS ${sifter_zip_texts})
  install(DIRECTORY ${zip_text}/ DESTINATION .)
  install(FILES ${CMAKE_SOURCE_DIR}/docs/screen.svg ${CMAKE_SOURCE_DIR}/docs/counts.svg
          DESTINATION docs)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME sifter-${PROJECT_VERSION}-windows-x86_64)
  set(CPACK_STRIP_FILES ON)
else()
  # Installation and the Debian package (cpack -G DEB in the build folder).
  # The manual pages and the changelog go in compressed as Debian has them
  # (gzip -9n: no name or time stamp inside, so every build gives the same
  # bytes); the copyright file is machine-readable (DEP-5).
  find_program(GZIP_PROGRAM gzip REQUIRED)
  set(sifter_compressed "")
  foreach(source docs/sifter.1 docs/sifter-preview.1 docs/sifter-mkbbs.1 docs/sifter-undo.1
                 packaging/changelog)
    get_filename_component(name ${source} NAME)
    set(compressed ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
    add_custom_command(OUTPUT ${compressed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
      COMMAND ${GZIP_PROGRAM} -9n -c ${CMAKE_SOURCE_DIR}/${source} > ${compressed}
      DEPENDS ${CMAKE_SOURCE_DIR}/${source}
      VERBATIM)
    list(APPEND sifter_compressed ${compressed})
  endforeach()
  add_custom_target(sifter_compressed_docs ALL DEPENDS ${sifter_compressed})
  install(FILES ${CMAKE_BINARY_DIR}/packaging/sifter.1.gz ${CMAKE_BINARY_DIR}/packaging/sifter-preview.1.gz
                ${CMAKE_BINARY_DIR}/packaging/sifter-mkbbs.1.gz
                ${CMAKE_BINARY_DIR}/packaging/sifter-undo.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
set(CPACK_PACKAGE_NAME sifter)
set(CPACK_PACKAGE_VENDOR "The Sifter developers")
set(CPACK_PACKAGE_CONTACT "Sifter developers <sifter-dev@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "user purger for VBBS bulletin-board systems")
# The package's long description; cpack puts the summary in front of it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Sifter selects the users of a VBBS bulletin board by security level, days
since the last call, post/call and upload/download ratios, kilobyte limits
and flag letters, lists them on a colour text screen, asks about each one on
request, and purges them in place: the user record is blanked, the user's
mail is marked deleted, the user's votes are cleared and every purge is
logged. Every purge is journaled first, and sifter-undo puts a run back byte
for byte wherever the BBS has not changed the bytes since. It works on BBS
data in a host folder, such as a DOSBox drive.")
if(NOT WIN32)
  set(CPACK_GENERATOR DEB)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg would name the build machine's architecture; a cross build's package
# is for its target.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
elseif(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
endif()
set(CPACK_STRIP_FILES ON)
include(CPack)
