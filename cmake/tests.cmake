# The test programs (SIFTER_TESTS): every *_test.cc of a layer becomes its own
# GoogleTest program, discovered by CTest.
enable_testing()
if(WIN32 AND CMAKE_CROSSCOMPILING)
  # Debian ships GoogleTest for the build machine only: the Windows build
  # compiles it from Debian's sources with the cross toolchain.
  set(SIFTER_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${SIFTER_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# Run in parallel, CTest starts the costlier tests first, so that no long one
# is left to run on alone at the end: first these programs' tests, the
# longest (most of all under qemu, Wine or the sanitizers), then the
# end-to-end tests, which start programs.
set(sifter_slowest_tests shrinking_mail_test undo_round_trip_test format_fixed_property_test
                         mail_scan_test undo_crash_test undo_after_faults_test crash_test
                         preview_test preview_reports_test undo_bad_journal_test)

# Every foo_test.cc becomes its own test program, so that one unit's tests
# build and run without the others'. It links libraries: its layer and the
# tier of test support it uses (the root CMakeLists.txt), nothing above.
function(sifter_test source libraries label)
  get_filename_component(name ${source} NAME_WE)
  get_filename_component(dir ${source} DIRECTORY)
  get_filename_component(dir ${dir} NAME)
  set(target ${dir}_${name})
  add_executable(${target} ${source})
  # The test code itself at -O1 whatever the build type: it compiles a third
  # faster than at -O3, which the five builds of the test command feel, and
  # what it tests (the libraries) keeps the build type's optimization.
  if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    target_compile_options(${target} PRIVATE -O1)
  endif()
  target_link_libraries(${target} PRIVATE ${libraries} GTest::gtest GTest::gmock
                                           GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    SIFTER_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    SIFTER_BINARY_DIR="${CMAKE_BINARY_DIR}"
    SIFTER_VERSION_TEXT="${PROJECT_VERSION}")
  if(name IN_LIST sifter_slowest_tests)
    set(cost 100)
  elseif(label STREQUAL "e2e")
    set(cost 10)
  else()
    set(cost 1)
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES NO_PRETTY_TYPES
                       PROPERTIES LABELS ${label} COST ${cost})
  set(last_test_target ${target} PARENT_SCOPE)
endfunction()

# Tests that only a POSIX host can run: a pseudo terminal read by libvterm,
# signals, the installation into a prefix with the host's cmake and groff.
# The Windows forms: tests/wine/ (the console under Wine, read through a
# pseudo terminal by a program of the build machine, Ctrl-C typed there)
# and the zip that scripts/test.sh checks.
set(posix_only_tests platform/screen_terminal_test.cc tests/e2e/terminal_test.cc
                     tests/e2e/preview_terminal_test.cc tests/e2e/signals_test.cc
                     tests/e2e/install_test.cc tests/e2e/undo_terminal_test.cc)

# A child for the process starter's own tests (testsupport/child_main.cc).
add_executable(sifter-test-child testsupport/child_main.cc)

# What each folder's tests link besides their layer: the tier of test
# support they use (none for support/, which needs none).
set(tests_of_platform sifter_platform sifter_testsupport_base)
set(tests_of_platform/${SIFTER_HOST_HALF} ${tests_of_platform})
set(tests_of_support sifter_support)
set(tests_of_bbsfiles sifter_bbsfiles sifter_testsupport_bbs)
set(tests_of_journal sifter_journal sifter_testsupport_base)
set(tests_of_console sifter_console sifter_testsupport_bbs)
set(tests_of_purge sifter_purge sifter_testsupport_bbs)
set(tests_of_undo sifter_undo sifter_testsupport_base)
set(tests_of_app sifter_app sifter_testsupport)
set(tests_of_testsupport sifter_testsupport)
set(tests_of_testsupport/${SIFTER_HOST_HALF} sifter_testsupport_base)

foreach(layer platform platform/${SIFTER_HOST_HALF} support bbsfiles journal console purge undo app
              testsupport testsupport/${SIFTER_HOST_HALF})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${layer}/*_test.cc)
  foreach(test ${tests})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${test})
    if(WIN32 AND relative IN_LIST posix_only_tests)
      continue()
    endif()
    sifter_test(${test} "${tests_of_${layer}}" unit)
    if(layer MATCHES "^testsupport")
      add_dependencies(${last_test_target} sifter-test-child)
      target_compile_definitions(${last_test_target} PRIVATE
        SIFTER_TEST_CHILD_PROGRAM="$<TARGET_FILE:sifter-test-child>")
    endif()
  endforeach()
endforeach()
file(GLOB mkbbs_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/mkbbs/*_test.cc)
foreach(test ${mkbbs_tests})
  sifter_test(${test} "sifter_mkbbs;sifter_testsupport_bbs" unit)
endforeach()

# The layer rule, checked on this source tree.
add_library(sifter_layer_rules STATIC tests/layers/layer_rules.cc)
target_include_directories(sifter_layer_rules PUBLIC ${CMAKE_SOURCE_DIR})
sifter_test(${CMAKE_SOURCE_DIR}/tests/layers/layer_rules_test.cc
            "sifter_layer_rules;sifter_testsupport_base" unit)

# End-to-end tests run the built programs on files in temporary folders.
set(e2e_tests "")
if(SIFTER_E2E_TESTS)
  file(GLOB e2e_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/*_test.cc)
endif()
foreach(test ${e2e_tests})
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${test})
  if(WIN32 AND relative IN_LIST posix_only_tests)
    continue()
  endif()
  sifter_test(${test} "sifter_testsupport;sifter_mkbbs" e2e)
  add_dependencies(${last_test_target} sifter sifter-preview sifter-undo sifter-mkbbs
                   ${sifter_docs_target})
  target_compile_definitions(${last_test_target} PRIVATE
    SIFTER_PROGRAM="$<TARGET_FILE:sifter>"
    SIFTER_PREVIEW_PROGRAM="$<TARGET_FILE:sifter-preview>"
    SIFTER_UNDO_PROGRAM="$<TARGET_FILE:sifter-undo>"
    SIFTER_MKBBS_PROGRAM="$<TARGET_FILE:sifter-mkbbs>")
endforeach()

# The terminal tests read the screen back through libvterm, a terminal emulator.
if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)
  foreach(target platform_screen_terminal_test e2e_terminal_test e2e_preview_terminal_test)
    if(TARGET ${target})
      target_link_libraries(${target} PRIVATE PkgConfig::VTERM)
    endif()
  endforeach()
endif()

# Sifter beside real DOSBox: a POSIX host's own programs only.
if(NOT WIN32 AND NOT CMAKE_CROSSCOMPILING)
  include(cmake/dosbox_tests.cmake)
endif()

# The Wine launcher's second start after Wine's own failure, with a fake Wine.
if(NOT WIN32 AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME WineRunStartRetry COMMAND ${CMAKE_SOURCE_DIR}/tests/wine/wine_run_test.sh
                                          ${CMAKE_SOURCE_DIR}/cmake/wine-run.sh)
  set_tests_properties(WineRunStartRetry PROPERTIES LABELS unit TIMEOUT 60)
endif()
