#!/usr/bin/env bash
# Installs the build and test tools (scripts/install-deps.sh test), builds
# everything and runs every test:
#   1. the Release build (the users' build, hardened) and the whole suite,
#      then its Debian package, in which lintian must find no error, warning
#      or hardening tag;
#   2. (on any host but arm64) the aarch64 cross build (CMakePresets.json),
#      its Debian package, and the comparison of the two builds' numbers and
#      purges, the programs run on the same BBSs under qemu-aarch64
#      (tools/crosscheck/compare.sh);
#   3. (on any host but armhf) the same for the armhf cross build (32-bit ARM,
#      as on the 32-bit Raspberry Pi OS) under qemu-arm. Their suites run
#      under qemu by hand (README); here the suite runs natively, under Wine
#      and under the sanitizers, which keeps the whole within CI's time on 2
#      cores;
#   4. (on an x86-64 host: Wine runs x86 Windows programs on x86 only) the
#      Windows cross build (mingw-w64), the whole suite again under Wine with
#      the console read through a pseudo terminal (tests/wine/), its zip (the
#      text files with CR LF line ends, the README's links inside it), and
#      the comparison of its numbers and purges with the native build's;
#   5. the whole suite again, built by clang++, under AddressSanitizer and
#      UndefinedBehaviorSanitizer;
#   6. each libFuzzer target for a bounded time (SIFTER_FUZZ_SECONDS, default
#      20), starting from its regression inputs (fuzz/regressions/);
#   7. one run of sifter on a demo BBS, and sifter-undo of it, under valgrind
#      memcheck.
# Every build treats warnings as errors (SIFTER_WERROR=OFF in the environment
# turns that off, for a compiler newer than CI's). Exits non-zero when
# anything fails. SIFTER_QUICK=1 runs step 1 only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
fuzz_seconds=${SIFTER_FUZZ_SECONDS:-20}
werror=-DSIFTER_WERROR=${SIFTER_WERROR:-ON}
host_architecture=$(dpkg --print-architecture)

"$root/scripts/install-deps.sh" test

# Each step's heading says how long the script has been running.
step() { printf '\n== %s (at %d s)\n' "$*" "$SECONDS"; }

# check_deb DEB ARCHITECTURE: the package is for ARCHITECTURE, and lintian
# (pedantic, info tags too) finds no error or warning in it, and no
# hardening tag (cmake/hardening.cmake).
check_deb() {
  local deb=$1 architecture tags
  architecture=$(dpkg-deb -f "$deb" Architecture)
  echo "package: $(basename "$deb"), Architecture: $architecture"
  if [[ "$architecture" != "$2" ]]; then
    echo "the package is for $architecture, not $2"
    return 1
  fi
  tags=$(lintian --fail-on error,warning --display-info --pedantic --allow-root "$deb") || {
    echo "$tags"
    return 1
  }
  if grep hardening- <<<"$tags"; then
    echo "lintian: $(basename "$deb") lacks hardening"
    return 1
  fi
  echo "lintian: $(basename "$deb") has no error, warning or hardening tag"
}

# cross_step PRESET ARCHITECTURE EMULATOR: a cross build of CMakePresets.json
# without its tests, its Debian package, and its numbers and purges against
# the native build's.
cross_step() {
  local preset=$1 architecture=$2 emulator=$3
  step "$preset: cross build under $emulator"
  cmake --preset "$preset" "$werror" -DSIFTER_TESTS=OFF -DSIFTER_CROSSCHECK=ON >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  rm -f "build/$preset"/sifter_*.deb
  (cd "build/$preset" && cpack -G DEB >/dev/null)
  check_deb "build/$preset"/sifter_*.deb "$architecture"

  step "$preset: the same numbers and purges as the native build"
  tools/crosscheck/compare.sh build "build/$preset" "$(command -v "$emulator")"
}

step "build and test"
# The Release build, as a user or a packager makes it. Tests on, also in a
# build folder that scripts/demo.sh configured without; with the Windows
# build's console test (tests/wine/), a program of this machine, which the
# Windows step below then runs.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSIFTER_TESTS=ON -DSIFTER_WINE_HARNESS=ON \
  "$werror" >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600

step "the Debian package, checked by lintian"
rm -f build/sifter_*.deb
(cd build && cpack -G DEB >/dev/null)
check_deb build/sifter_*.deb "$host_architecture"

if [[ "${SIFTER_QUICK:-0}" == 1 ]]; then
  exit 0
fi

# On arm64 or armhf itself the native build above is that build.
if [[ "$host_architecture" != arm64 ]]; then
  cross_step aarch64 arm64 qemu-aarch64
fi
if [[ "$host_architecture" != armhf ]]; then
  cross_step armhf armhf qemu-arm
fi

if [[ "$host_architecture" == amd64 ]]; then
  step "windows: cross build and test under Wine"
  cmake --preset windows -DSIFTER_WINE_HARNESS_PROGRAM="$root/build/wine_console_test" "$werror" \
    >/dev/null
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

# Built by clang++, so that the suite is compiled by both compilers.
step "build and test with clang++ under AddressSanitizer and UndefinedBehaviorSanitizer"
CXX=clang++ cmake -S . -B build-asan-clang -DCMAKE_BUILD_TYPE=Debug -DSIFTER_SANITIZE=address,undefined \
  "$werror" >/dev/null
cmake --build build-asan-clang -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan-clang --output-on-failure -j "$jobs" --timeout 900

step "fuzz targets, ${fuzz_seconds} s each, $jobs at a time"
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIFTER_FUZZ=ON \
  -DSIFTER_TESTS=OFF "$werror" >/dev/null
cmake --build build-fuzz -j "$jobs"
# fuzz NAME: one target for fuzz_seconds from a corpus of its regression
# inputs, its output in build-fuzz/NAME.log and what made it fail, if
# anything, in build-fuzz/ (crash-*, leak-*, timeout-*).
fuzz() {
  local name=$1 corpus status=0
  corpus=$(mktemp -d)
  if [[ -d "fuzz/regressions/$name" ]]; then cp "fuzz/regressions/$name"/* "$corpus"/; fi
  "build-fuzz/$name" -max_total_time="$fuzz_seconds" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/ "$corpus" >"build-fuzz/$name.log" 2>&1 || status=$?
  rm -rf "$corpus"
  return "$status"
}
shopt -s nullglob
fuzzers=()
for source in fuzz/*_fuzz.cc; do fuzzers+=("$(basename "$source" .cc)"); done
# Each target takes one core: as many at once as there are.
for ((first = 0; first < ${#fuzzers[@]}; first += jobs)); do
  batch=("${fuzzers[@]:first:jobs}")
  pids=()
  for name in "${batch[@]}"; do
    fuzz "$name" &
    pids+=($!)
  done
  for k in "${!batch[@]}"; do
    name=${batch[k]}
    status=0
    wait "${pids[k]}" || status=$?
    echo "-- $name"
    grep -E "^(stat::number_of_executed_units|Done)" "build-fuzz/$name.log" || true
    if [[ $status -ne 0 ]]; then
      tail -n 60 "build-fuzz/$name.log"
      echo "$name failed"
      exit 1
    fi
  done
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
