#!/usr/bin/env bash
# Compares two builds of Sifter, for example the native one and the aarch64
# cross build run under qemu-aarch64, or the Windows cross build run under
# Wine (LAUNCHER_B cmake/wine-run.sh):
#
#   tools/crosscheck/compare.sh [--texts N] BUILD_A BUILD_B [LAUNCHER_B]
#
#   1. numbers: sifter-crosscheck-numbers of both builds on N random option
#      value texts (default 1,000,000, in as many seeded parts as there are
#      cores): the parsed value's bits, the stored float (or 205), the two-
#      and eighteen-decimal texts. Every difference is counted and the first
#      ones are shown.
#   2. purges: the demo BBS that each build's sifter-mkbbs makes for a fixed
#      date, purged by each build's sifter (sifter-at-clock, with the same
#      fixed clock) with the same options and answers: the screen, the exit
#      code and every file afterwards must be the same bytes.
#
# LAUNCHER_B (such as qemu-aarch64) starts BUILD_B's programs. Exits non-zero
# when anything differs.
set -euo pipefail

texts=1000000
if [[ "${1:-}" == "--texts" ]]; then
  texts=$2
  shift 2
fi
if (($# < 2 || $# > 3)); then
  echo "usage: $0 [--texts N] BUILD_A BUILD_B [LAUNCHER_B]" >&2
  exit 2
fi
a=$(cd "$1" && pwd)
b=$(cd "$2" && pwd)
launcher_b=${3:-}
tools=tools/crosscheck
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

# run SIDE PROGRAM ARGS...: a program of build A or B (PROGRAM.exe in a
# Windows build).
run() {
  local side=$1 program=$2
  shift 2
  if [[ "$side" == a ]]; then
    "$a/$program" "$@"
  else
    [[ -f "$b/$program.exe" ]] && program=$program.exe
    ${launcher_b:+"$launcher_b"} "$b/$program" "$@"
  fi
}

# 1. Numbers, in one part per core.
parts=$(nproc)
((parts > texts)) && parts=1
start=$SECONDS
for side in a b; do
  for ((part = 1; part <= parts; ++part)); do
    count=$((texts / parts + (part <= texts % parts ? 1 : 0)))
    run "$side" "$tools/sifter-crosscheck-numbers" "$part" "$count" >"$scratch/numbers-$side-$part" &
  done
done
wait
differences=0
for ((part = 1; part <= parts; ++part)); do
  if ! cmp -s "$scratch/numbers-a-$part" "$scratch/numbers-b-$part"; then
    n=$(diff "$scratch/numbers-a-$part" "$scratch/numbers-b-$part" | grep -c '^<' || true)
    differences=$((differences + n))
    diff "$scratch/numbers-a-$part" "$scratch/numbers-b-$part" | head -n 12 || true
  fi
done
lines=$(cat "$scratch"/numbers-a-* | wc -l)
echo "numbers: $lines texts in $parts parts, $differences differences ($((SECONDS - start)) s)"
((lines == texts)) || { echo "numbers: expected $texts lines" >&2; failed=1; }
((differences == 0)) || failed=1

# 2. Purges of the demo BBS, each option set on a fresh copy.
date=1996-06-15
clock=21:30:00
option_sets=(
  "/NOTCALLED=730 /MAXSEC=99 /PROMPT"
  "/PCR=0.3 /UDR=0.25"
  "/UDR=0.05 /PCR=0.1 /ULK=0"
  "/MAXSEC=50 /PCR=3.4028235677973366162E38"
  "/PCR=3.4028235677973366163E38"
  "/UDR=1E-40 /PCR=.7"
  "/DLK=20000 /FLAG=XZ /PROMPT"
)
answers="ynyyynnyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy"
for side in a b; do
  run "$side" sifter-mkbbs "$scratch/made-$side" --users 400 --now "$date" >/dev/null
done
if ! diff -r "$scratch/made-a" "$scratch/made-b" >/dev/null; then
  echo "purges: the two sifter-mkbbs made different BBSs"
  failed=1
fi
for options in "${option_sets[@]}"; do
  read -ra words <<<"$options"
  for side in a b; do
    drive="$scratch/run-$side"
    rm -rf "$drive"
    cp -a "$scratch/made-a" "$drive"
    status=0
    (cd "$drive/VBBS" && printf '%s' "$answers" |
      SIFTER_DRIVE_C="$drive" SIFTER_JOURNAL="$scratch/journal-$side" \
        run "$side" "$tools/sifter-at-clock" "$date" "$clock" "${words[@]}" \
        >"$scratch/screen-$side") || status=$?
    echo "$status" >"$scratch/status-$side"
  done
  if cmp -s "$scratch/screen-a" "$scratch/screen-b" && cmp -s "$scratch/status-a" "$scratch/status-b" &&
    diff -r "$scratch/run-a" "$scratch/run-b" >/dev/null; then
    files=$(find "$scratch/run-a" -type f | wc -l)
    purged=$(grep -c '^     #' "$scratch/run-a/VBBS/DATA/SIFTER.LOG" || true)
    echo "purge $options: exit $(cat "$scratch/status-a"), $purged purged, $files files and the screen identical"
  else
    echo "purge $options: the builds differ"
    diff -r "$scratch/run-a" "$scratch/run-b" | head -n 5 || true
    failed=1
  fi
done
exit "$failed"
