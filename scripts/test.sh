#!/usr/bin/env bash
# Installs the build and test tools (scripts/install-deps.sh test), builds
# everything and runs every test:
#   1. the normal build and the whole suite, then its Debian package, which
#      lintian must pass without an error;
#   2. (on an x86-64 host) the aarch64 cross build (CMakePresets.json),
#      the whole suite again under qemu-aarch64, its Debian package, and the
#      comparison of the two builds' numbers and purges
#      (tools/crosscheck/compare.sh);
#   3. (on an x86-64 host) the Windows cross build (mingw-w64), the whole
#      suite again under Wine with the console read through a pseudo terminal
#      (tests/wine/), its zip (the text files with CR LF line ends, the
#      README's links inside it), and the comparison of its numbers and
#      purges with the native build's;
#   4. the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer;
#   5. each libFuzzer target for a bounded time (SIFTER_FUZZ_SECONDS, default 30);
#   6. one run of sifter on a demo BBS, and sifter-undo of it, under valgrind
#      memcheck.
# On any other machine (a Raspberry Pi, arm64 or armhf) steps 2 and 3 are
# left out: Wine runs x86 Windows programs on x86 only, and there the
# native build is the ARM build. Exits non-zero when anything fails.
# SIFTER_QUICK=1 runs step 1 only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
fuzz_seconds=${SIFTER_FUZZ_SECONDS:-30}

"$root/scripts/install-deps.sh" test

# Each step's heading says how long the script has been running.
step() { printf '\n== %s (at %d s)\n' "$*" "$SECONDS"; }

step "build and test"
# Tests on, also in a build folder that scripts/demo.sh configured without;
# with the Windows build's console test (tests/wine/), a program of this
# machine, which the Windows step below then runs.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIFTER_TESTS=ON \
  -DSIFTER_WINE_HARNESS=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600

step "the Debian package, checked by lintian"
rm -f build/sifter_*.deb
(cd build && cpack -G DEB >/dev/null)
lintian --fail-on error,warning --allow-root build/sifter_*.deb
echo "lintian: $(basename build/sifter_*.deb) has no error or warning"

if [[ "${SIFTER_QUICK:-0}" == 1 ]]; then
  exit 0
fi

# The cross builds and their suites under emulators run on x86-64 hosts.
if [[ $(dpkg --print-architecture) == amd64 ]]; then
  step "aarch64: cross build and test under qemu-aarch64"
  cmake --preset aarch64 >/dev/null
  cmake --build --preset aarch64 -j "$jobs"
  ctest --preset aarch64 -j "$jobs"
  rm -f build/aarch64/sifter_*.deb
  (cd build/aarch64 && cpack -G DEB >/dev/null)
  architecture=$(dpkg-deb -f build/aarch64/sifter_*.deb Architecture)
  echo "package: $(basename build/aarch64/sifter_*.deb), Architecture: $architecture"
  [[ "$architecture" == arm64 ]]
  lintian --fail-on error,warning --allow-root build/aarch64/sifter_*.deb

  step "aarch64: the same numbers and purges as the native build"
  tools/crosscheck/compare.sh build build/aarch64 "$(command -v qemu-aarch64)"

  step "windows: cross build and test under Wine"
  cmake --preset windows -DSIFTER_WINE_HARNESS_PROGRAM="$root/build/wine_console_test" >/dev/null
  cmake --build --preset windows -j "$jobs"
  # Under Wine the tests wait on Wine more than they compute: four per core.
  ctest --preset windows -j "$((jobs * 4))"
  rm -f build/windows/sifter-*.zip
  (cd build/windows && cpack -G ZIP >/dev/null)
  zip=$(ls build/windows/sifter-*-windows-x86_64.zip)
  contents=" $(unzip -Z1 "$zip" | sed 's|^[^/]*/||' | sort | tr '\n' ' ')"
  echo "package: $(basename "$zip"):$contents"
  for file in sifter.exe sifter-preview.exe sifter-undo.exe sifter-mkbbs.exe README.md LICENSE.txt \
    docs/windows.md manual/sifter.txt manual/sifter-undo.txt; do
    [[ "$contents" == *" $file "* ]] || { echo "the zip lacks $file"; exit 1; }
  done
  # Every text file with CR LF line ends only, as Notepad and type read them.
  for file in README.md LICENSE.txt docs/windows.md docs/hacking.md manual/sifter.txt \
    manual/sifter-preview.txt manual/sifter-undo.txt manual/sifter-mkbbs.txt; do
    lines=$(unzip -p "$zip" "*/$file" | tr -cd '\n' | wc -c)
    crlf=$(unzip -p "$zip" "*/$file" | grep -c $'\r$' || true)
    [[ $lines -gt 0 && $lines == "$crlf" ]] ||
      { echo "$file: $crlf of $lines lines end in CR LF"; exit 1; }
  done
  # The README's links lead to files the zip holds.
  for link in $(unzip -p "$zip" "*/README.md" | grep -o '](docs/[^)#]*)' | sed 's/^](//; s/)$//'); do
    [[ "$contents" == *" $link "* ]] || { echo "the README links to $link, which the zip lacks"; exit 1; }
  done
  echo "zip: its text files end their lines in CR LF, and the README's links lead inside it"

  step "windows: the same numbers and purges as the native build"
  tools/crosscheck/compare.sh build build/windows "$root/cmake/wine-run.sh"
fi

step "build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSIFTER_SANITIZE=address,undefined >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 900

step "fuzz targets, ${fuzz_seconds} s each"
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIFTER_FUZZ=ON \
  -DSIFTER_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$jobs"
shopt -s nullglob
for source in fuzz/*_fuzz.cc; do
  name=$(basename "$source" .cc)
  corpus=$(mktemp -d)
  log=$(mktemp)
  echo "-- $name"
  status=0
  "build-fuzz/$name" -max_total_time="$fuzz_seconds" -max_len=4096 -print_final_stats=1 \
    "$corpus" >"$log" 2>&1 || status=$?
  grep -E "^(stat::number_of_executed_units|Done)" "$log" || true
  if [[ $status -ne 0 ]]; then
    tail -n 60 "$log"
    echo "$name failed"
    exit 1
  fi
  rm -rf "$corpus" "$log"
done

step "sifter on a demo BBS, then sifter-undo, under valgrind memcheck"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
build/sifter-mkbbs "$scratch/c" >/dev/null
(cd "$scratch/c/VBBS" && printf 'ynynyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy\r' |
  SIFTER_DRIVE_C="$scratch/c" SIFTER_JOURNAL="$scratch/journal" \
    valgrind --quiet --error-exitcode=99 --leak-check=full \
    "$root/build/sifter" /NOTCALLED=730 /PROMPT >/dev/null)
# ... and sifter-undo putting that run back from its journal.
(cd "$scratch/c/VBBS" && SIFTER_JOURNAL="$scratch/journal" \
  valgrind --quiet --error-exitcode=99 --leak-check=full "$root/build/sifter-undo" last >/dev/null)
echo "valgrind: no errors"
echo
echo "All test steps passed in $SECONDS s."
