# How support::Extended (support/extended.h) computes the x87's arithmetic:
# with the compiler's long double where that is the x87's 80-bit format (x86),
# otherwise with MPFR (aarch64, whose long double has 113 bits).
# -DSIFTER_EXTENDED=mpfr takes MPFR on x86 too.
set(SIFTER_EXTENDED auto CACHE STRING "How extended reals are computed: auto, native or mpfr")
set_property(CACHE SIFTER_EXTENDED PROPERTY STRINGS auto native mpfr)

include(CheckCXXSourceCompiles)
check_cxx_source_compiles("
#include <cfloat>
static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384, \"not x87\");
int main() { return 0; }" SIFTER_LONG_DOUBLE_IS_X87)

find_path(MPFR_INCLUDE_DIR mpfr.h)
find_library(MPFR_LIBRARY mpfr)
find_library(GMP_LIBRARY gmp)
if(MPFR_INCLUDE_DIR AND MPFR_LIBRARY AND GMP_LIBRARY)
  add_library(sifter_mpfr INTERFACE)
  target_include_directories(sifter_mpfr INTERFACE ${MPFR_INCLUDE_DIR})
  target_link_libraries(sifter_mpfr INTERFACE ${MPFR_LIBRARY} ${GMP_LIBRARY})
endif()

if(SIFTER_EXTENDED STREQUAL "mpfr" OR (SIFTER_EXTENDED STREQUAL "auto" AND NOT SIFTER_LONG_DOUBLE_IS_X87))
  if(NOT TARGET sifter_mpfr)
    message(FATAL_ERROR "long double is not the x87 format here, and MPFR (libmpfr-dev) is missing")
  endif()
  target_compile_definitions(sifter_support PUBLIC SIFTER_EXTENDED_MPFR=1)
  target_link_libraries(sifter_support PUBLIC sifter_mpfr)
  message(STATUS "Extended reals: MPFR emulation of the x87")
else()
  message(STATUS "Extended reals: the x87 long double")
endif()

# Where the program computes with long double, the emulation is built as well
# and checked against this machine's own x87 and the golden vectors.
if(SIFTER_TESTS AND SIFTER_LONG_DOUBLE_IS_X87 AND TARGET sifter_mpfr
   AND NOT SIFTER_EXTENDED STREQUAL "mpfr")
  add_library(sifter_support_mpfr STATIC
    ${CMAKE_SOURCE_DIR}/support/extended.cc ${CMAKE_SOURCE_DIR}/support/extended_mpfr.cc
    ${CMAKE_SOURCE_DIR}/support/numbers.cc ${CMAKE_SOURCE_DIR}/support/text.cc)
  target_include_directories(sifter_support_mpfr PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_definitions(sifter_support_mpfr PUBLIC SIFTER_EXTENDED_MPFR=1)
  target_link_libraries(sifter_support_mpfr PUBLIC sifter_mpfr)
  foreach(name extended_test x87_golden_test)
    add_executable(support_${name}_mpfr ${CMAKE_SOURCE_DIR}/support/${name}.cc)
    target_link_libraries(support_${name}_mpfr PRIVATE sifter_support_mpfr GTest::gtest
                                                       GTest::gtest_main)
    target_compile_definitions(support_${name}_mpfr PRIVATE
      SIFTER_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    gtest_discover_tests(support_${name}_mpfr DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         TEST_SUFFIX .mpfr PROPERTIES LABELS unit)
  endforeach()
endif()
