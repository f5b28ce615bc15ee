# Writes the text file IN as OUT with CR LF line ends, as Windows' Notepad
# and the command prompt's type read text:
#   cmake -DIN=README.md -DOUT=build/zip/README.md -P cmake/crlf.cmake
# A CR LF already there stays one; every other byte is kept as it is.
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
