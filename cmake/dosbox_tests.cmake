# The DOSBox tests (tests/dosbox/): DOS programs written in assembly, made
# into .COM files by nasm at build time, run in real DOSBox beside the built
# sifter, sifter-preview and sifter-undo. Built where nasm is found (on the
# build's own machine: DOSBox runs there too); a test run on a machine
# without dosbox skips them. scripts/deps-test.txt installs both.
find_program(SIFTER_NASM nasm)
find_program(SIFTER_DOSBOX dosbox)
if(NOT SIFTER_NASM)
  message(STATUS "nasm not found: the DOSBox tests are left out")
  return()
endif()
if(NOT SIFTER_DOSBOX)
  set(SIFTER_DOSBOX "")
endif()

set(dos_dir ${CMAKE_BINARY_DIR}/dos)
set(dos_include ${CMAKE_SOURCE_DIR}/tests/dosbox/bbs_node.inc)
file(GLOB dos_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/dosbox/*.asm)
set(dos_programs)
foreach(source ${dos_sources})
  get_filename_component(name ${source} NAME_WE)
  string(TOUPPER ${name} upper)
  set(program ${dos_dir}/${upper}.COM)
  add_custom_command(
    OUTPUT ${program}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dos_dir}
    COMMAND ${SIFTER_NASM} -f bin -I ${CMAKE_SOURCE_DIR}/tests/dosbox/ -o ${program} ${source}
    DEPENDS ${source} ${dos_include}
    COMMENT "Assembling ${upper}.COM"
    VERBATIM)
  list(APPEND dos_programs ${program})
endforeach()
add_custom_target(sifter_dos_programs DEPENDS ${dos_programs})

sifter_test(${CMAKE_SOURCE_DIR}/tests/dosbox/dosbox_test.cc "sifter_testsupport;sifter_mkbbs" e2e)
add_dependencies(${last_test_target} sifter sifter-preview sifter-undo sifter-mkbbs
                 sifter_dos_programs)
target_compile_definitions(${last_test_target} PRIVATE
  SIFTER_PROGRAM="$<TARGET_FILE:sifter>"
  SIFTER_PREVIEW_PROGRAM="$<TARGET_FILE:sifter-preview>"
  SIFTER_UNDO_PROGRAM="$<TARGET_FILE:sifter-undo>"
  SIFTER_MKBBS_PROGRAM="$<TARGET_FILE:sifter-mkbbs>"
  SIFTER_DOS_PROGRAMS="${dos_dir}"
  SIFTER_DOSBOX="${SIFTER_DOSBOX}")
