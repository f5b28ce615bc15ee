// Linked into every program of the Windows build: standard input, output
// and error in binary mode before main, so that a line end a program writes
// ("\n", "\r\n") is written as it is, never doubled, and bytes read are the
// bytes sent. (Sifter's own screen writes around the C library; the other
// programs and the tests use it.)
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {
struct BinaryStdio {
  BinaryStdio() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
  }
};
const BinaryStdio binaryStdio;
}  // namespace
