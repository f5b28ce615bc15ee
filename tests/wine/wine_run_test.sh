#!/usr/bin/env bash
# The Wine launcher's second start: a fake Wine (SIFTER_WINE) that fails in
# the given ways, with the launcher's own set-up skipped (a made prefix, no
# server to ask). Each case says how the fake fails on its first starts and
# what the launcher must then show.
#   tests/wine/wine_run_test.sh cmake/wine-run.sh
set -uo pipefail
launcher=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/prefix" && touch "$work/prefix/.made"
export SIFTER_WINEPREFIX=$work/prefix SIFTER_WINESERVER=/bin/false SIFTER_WINE=$work/wine
unset SIFTER_WINE_START_TRIES

# The fake counts its starts in $work/starts; FAIL_STARTS of them fail in
# the way MODE says, the later ones print "ran" and read a line of input.
cat >"$work/wine" <<'FAKE'
#!/usr/bin/env bash
n=$(($(cat "$WORK/starts" 2>/dev/null || echo 0) + 1))
echo "$n" >"$WORK/starts"
if [ "$n" -le "$FAIL_STARTS" ]; then
  case $MODE in
    client) echo "wine client error:514: write: Bad file descriptor" >&2; exit 1 ;;
    printed) echo "[ RUN      ] Some.Test"; echo "wine client error:514: write: Bad file descriptor" >&2; exit 1 ;;
    other) echo "err:module:import_dll Library x.dll not found" >&2; exit 53 ;;
    silent) exit 3 ;;
  esac
fi
read -r line && echo "ran: $* with $line"
exit 7
FAKE
chmod +x "$work/wine"
export WORK=$work

failed=0
args=(prog.exe --flag)
check() { # name mode fail-starts tries expected-status expected-starts expected-output
  local name=$1 status out starts
  rm -f "$work/starts"
  export MODE=$2 FAIL_STARTS=$3
  if [ -n "$4" ]; then export SIFTER_WINE_START_TRIES=$4; else unset SIFTER_WINE_START_TRIES; fi
  out=$(echo input | "$launcher" "${args[@]}" 2>"$work/stderr")
  status=$?
  starts=$(cat "$work/starts")
  if [ "$status" != "$5" ] || [ "$starts" != "$6" ] || [ "$out" != "$7" ]; then
    echo "FAILED $name: exit $status (want $5), $starts starts (want $6), output '$out' (want '$7')"
    sed 's/^/  stderr: /' "$work/stderr"
    failed=1
  else
    echo "ok $name"
  fi
}
ran="ran: prog.exe --flag with input"
check "a start that lost the server is tried again" client 1 "" 7 2 "$ran"
check "twice, within the three tries" client 2 "" 7 3 "$ran"
check "the third loss is the run's end" client 3 "" 1 3 ""
check "a program that printed is never run again" printed 1 "" 1 1 "[ RUN      ] Some.Test"
check "another failure of Wine is not retried" other 1 "" 53 1 ""
check "a silent failure is the program's own" silent 1 "" 3 1 ""
check "one try: no retry" client 1 1 1 1 ""
# A test program writes its first lines before any test runs: one that
# wrote nothing ran no test, whatever Wine said.
args=(prog.exe --gtest_filter=Some.Test)
ran="ran: prog.exe --gtest_filter=Some.Test with input"
check "a test program that wrote nothing is started again" silent 1 "" 7 2 "$ran"
check "so is one that Wine said something else about" other 2 "" 7 3 "$ran"
check "a test program that wrote something is not" printed 1 "" 1 1 "[ RUN      ] Some.Test"
unset SIFTER_WINE_START_TRIES
if ! grep -q "start 2 of 3" <(rm -f "$work/starts"; MODE=client FAIL_STARTS=1 "$launcher" prog.exe </dev/null 2>&1 >/dev/null); then
  echo "FAILED the second start is not said on standard error"
  failed=1
fi
exit $failed
