# The fuzz targets, fuzz/NAME_fuzz.cc, each an LLVMFuzzerTestOneInput.
#
# SIFTER_FUZZ (clang only): each becomes the libFuzzer program NAME_fuzz.
#
# SIFTER_TESTS: the inputs that once made a target fail, kept in
# fuzz/regressions/NAME_fuzz/, are replayed through that target's entry
# point by the test NAME_fuzz.regressions (fuzz/replay_main.cc, no libFuzzer),
# with every compiler. The targets read their inputs through libFuzzer's
# FuzzedDataProvider.h, a header of its own that comes with clang's runtime
# (libclang-rt-14-dev): a copy of it in the build folder serves every compiler.
file(GLOB sifter_fuzzers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cc)

if(SIFTER_FUZZ)
  foreach(fuzzer ${sifter_fuzzers})
    get_filename_component(name ${fuzzer} NAME_WE)
    add_executable(${name} ${fuzzer})
    target_link_libraries(${name} PRIVATE sifter_testsupport)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  endforeach()
elseif(SIFTER_TESTS)
  file(GLOB sifter_data_providers
       /usr/lib/llvm-*/lib/clang/*/include/fuzzer/FuzzedDataProvider.h)
  list(SORT sifter_data_providers COMPARE NATURAL ORDER DESCENDING)
  list(GET sifter_data_providers 0 sifter_data_provider)
  if(sifter_data_provider)
    configure_file(${sifter_data_provider} ${CMAKE_BINARY_DIR}/fuzz_include/fuzzer/FuzzedDataProvider.h
                   COPYONLY)
  endif()
  foreach(fuzzer ${sifter_fuzzers})
    get_filename_component(name ${fuzzer} NAME_WE)
    set(regressions ${CMAKE_SOURCE_DIR}/fuzz/regressions/${name})
    if(NOT IS_DIRECTORY ${regressions})
      continue()
    endif()
    if(NOT sifter_data_provider)
      message(WARNING "No FuzzedDataProvider.h (libclang-rt-14-dev): ${name}'s regressions are not replayed")
      break()
    endif()
    add_executable(${name}_replay ${fuzzer} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cc)
    target_include_directories(${name}_replay PRIVATE ${CMAKE_BINARY_DIR}/fuzz_include)
    target_link_libraries(${name}_replay PRIVATE sifter_testsupport)
    add_test(NAME ${name}.regressions COMMAND ${name}_replay ${regressions})
    set_tests_properties(${name}.regressions PROPERTIES LABELS unit)
  endforeach()
endif()
