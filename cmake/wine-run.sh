#!/usr/bin/env bash
# Runs a Windows program under Wine: the launcher of the Windows cross build
# (cmake/x86_64-w64-mingw32.cmake) and of its tests' children.
#
# The Wine prefix is SIFTER_WINEPREFIX, else build/windows/wineprefix beside
# this script's source tree; it is made on first use (no X server needed:
# no window is ever opened, and the Mono and Gecko installers are left out).
# Wine's own messages are off (WINEDEBUG=-all).
#
# Under load, Wine now and then fails to start a program: its client loses
# its server ("wine client error:...: write: Bad file descriptor"), or the
# start ends at once without a word (Wine's own messages are off). When the
# output is not a terminal (a test run, the crosscheck) such a start is
# tried again, up to SIFTER_WINE_START_TRIES times in all (3), with a note
# on standard error. A start counts as failed only when it ended non-zero
# with nothing on standard output, and either Wine's client error is all
# its standard error says, or the program is a test program (a --gtest_
# argument): GoogleTest writes its first lines before any test runs, so a
# test program that wrote nothing has run no test. A program that ran is
# never run again.
set -e
here=$(cd "$(dirname "$0")" && pwd)
prefix=${SIFTER_WINEPREFIX:-$here/../build/windows/wineprefix}
wine=${SIFTER_WINE:-/usr/lib/wine/wine64}
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# The tests' temporary folders where a POSIX build's are (Wine's Z: is the
# host root), so that their paths are as short.
if [ -z "${SIFTER_TEST_TMP:-}" ]; then
  SIFTER_TEST_TMP="Z:$(printf '%s' "${TMPDIR:-/tmp}" | tr / '\\')"
  export SIFTER_TEST_TMP
fi
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$prefix/.made" ]; then
  mkdir -p "$prefix"
  # One prefix set-up at a time, however many tests start at once; it is
  # ready once Wine has written it out (wineserver -w).
  (
    flock 9
    if [ ! -f "$prefix/.made" ]; then
      "$wine" wineboot --init >/dev/null 2>&1 </dev/null
      "${SIFTER_WINESERVER:-$(dirname "$wine")/wineserver}" -w
      touch "$prefix/.made"
    fi
  ) 9>"$prefix.lock"
fi
# One Wine server for the whole test run, and Wine's own background
# processes (services, devices) started by a warm-up with its output away
# from ours: started by a test's Wine they would keep that test's output
# open, and ctest waiting for it, until they end with the server; and a
# server that ends between two tests races the next test's start. The
# server stays 20 s after its last client; when one is running already,
# this costs one short call under the lock.
# (What starts here must not keep the lock: 9>&-.)
(
  flock 9
  if "${SIFTER_WINESERVER:-$(dirname "$wine")/wineserver}" -p20 </dev/null >/dev/null 2>&1 9>&-
  then
    "$wine" cmd.exe /c exit </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$prefix.lock"
tries=${SIFTER_WINE_START_TRIES:-3}
if [ -t 1 ] || [ "$tries" -le 1 ]; then
  exec "$wine" "$@"
fi
test_program=false
for word in "$@"; do
  case $word in --gtest_*) test_program=true ;; esac
done
seen=$(mktemp -d)
trap 'rm -rf "$seen"' EXIT
for try in $(seq 1 "$tries"); do
  # The output goes on as it comes, through a tee for each stream; the
  # tees are waited for, so that the copies are whole when looked at.
  rm -f "$seen/out" "$seen/err" "$seen/out.fifo" "$seen/err.fifo"
  mkfifo "$seen/out.fifo" "$seen/err.fifo"
  tee "$seen/out" <"$seen/out.fifo" &
  out_tee=$!
  tee "$seen/err" <"$seen/err.fifo" >&2 &
  err_tee=$!
  status=0
  "$wine" "$@" >"$seen/out.fifo" 2>"$seen/err.fifo" || status=$?
  wait "$out_tee" "$err_tee" || true
  client_lost=false
  if [ -s "$seen/err" ] && ! grep -qv '^wine client error:' "$seen/err"; then
    client_lost=true
  fi
  if [ "$status" -eq 0 ] || [ -s "$seen/out" ] || [ "$try" -eq "$tries" ] ||
    { ! $client_lost && ! $test_program; }; then
    exit "$status"
  fi
  if $client_lost; then
    echo "wine-run.sh: Wine's client lost its server before $1 ran (exit $status); start $((try + 1)) of $tries" >&2
  else
    echo "wine-run.sh: Wine ended the start of $1 before it wrote anything (exit $status); start $((try + 1)) of $tries" >&2
  fi
done
