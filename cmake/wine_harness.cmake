# The Windows build's console, read through a pseudo terminal: its test is a
# program of the build machine (it runs Wine on a pseudo terminal and reads
# the console with libvterm), made by a native build of this tree inside the
# Windows build folder and run by the Windows build's tests.
if(SIFTER_WINE_HARNESS)
  add_executable(wine_console_test tests/wine/console_test.cc)
  target_link_libraries(wine_console_test PRIVATE sifter_testsupport_bbs GTest::gtest
                                                  GTest::gtest_main PkgConfig::VTERM)
  target_compile_definitions(wine_console_test PRIVATE SIFTER_PROGRAM="$<TARGET_FILE:sifter>"
                                                      SIFTER_UNDO_PROGRAM="$<TARGET_FILE:sifter-undo>")
  add_dependencies(wine_console_test sifter sifter-undo)
endif()
# SIFTER_WINE_HARNESS_PROGRAM names one already built (a native build of
# this tree with SIFTER_WINE_HARNESS=ON, as scripts/test.sh has), so that the
# native libraries are not compiled twice.
set(SIFTER_WINE_HARNESS_PROGRAM "" CACHE FILEPATH
    "The tests/wine console test of a native build with SIFTER_WINE_HARNESS=ON; empty: built here")
if(WIN32 AND CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX AND SIFTER_TESTS)
  if(SIFTER_WINE_HARNESS_PROGRAM)
    set(sifter_wine_harness ${SIFTER_WINE_HARNESS_PROGRAM})
  else()
    include(ExternalProject)
    ExternalProject_Add(sifter_wine_harness
      SOURCE_DIR ${CMAKE_SOURCE_DIR}
      BINARY_DIR ${CMAKE_BINARY_DIR}/harness
      CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIFTER_WINE_HARNESS=ON
      BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target wine_console_test
      INSTALL_COMMAND ""
      BUILD_ALWAYS ON
      USES_TERMINAL_BUILD OFF)
    set(sifter_wine_harness ${CMAKE_BINARY_DIR}/harness/wine_console_test)
  endif()
  add_test(NAME WineConsole COMMAND ${sifter_wine_harness})
  set_tests_properties(WineConsole PROPERTIES LABELS e2e TIMEOUT 600 ENVIRONMENT
    "SIFTER_WINDOWS_SIFTER=$<TARGET_FILE:sifter>;SIFTER_WINDOWS_UNDO=$<TARGET_FILE:sifter-undo>;SIFTER_WINE_RUN=${CMAKE_SOURCE_DIR}/cmake/wine-run.sh")
endif()
