# The hardening that Debian asks of its packages' programs (and lintian
# checks), in every build for an ELF host: position-independent executables,
# full RELRO (-z relro -z now), a stack protector and, where optimizing, the
# C library's fortified calls. A packager's own flags (dpkg-buildflags'
# CPPFLAGS and CXXFLAGS) go in front of these and may say the same again.
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_compile_options(-fstack-protector-strong)
add_link_options(LINKER:-z,relro LINKER:-z,now)

# _FORTIFY_SOURCE needs the optimizer, and a sanitizer build checks the calls
# itself. A level that the packager's flags or the compiler itself already
# set (Ubuntu's does) is kept: setting another would be a redefinition. The
# check compiles with CMAKE_CXX_FLAGS, where CMake puts the packager's flags.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS -O2)
check_cxx_source_compiles("
#include <cstdio>
#ifdef _FORTIFY_SOURCE
#error the compiler sets _FORTIFY_SOURCE itself
#endif
int main() { return 0; }" SIFTER_FORTIFY_NOT_PREDEFINED)
unset(CMAKE_REQUIRED_FLAGS)
string(TOUPPER "${CMAKE_BUILD_TYPE}" sifter_build_type)
if(SIFTER_FORTIFY_NOT_PREDEFINED AND NOT SIFTER_SANITIZE AND NOT SIFTER_FUZZ
   AND NOT "${CMAKE_CXX_FLAGS_${sifter_build_type}}" MATCHES "_FORTIFY_SOURCE")
  add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
endif()
