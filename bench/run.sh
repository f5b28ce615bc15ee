#!/bin/bash
# Benchmark of a purge run on a large BBS: the wall time and peak memory of
# sifter, against what reading the mail files costs, the same marking done
# one record at a time, and the run with its journal. See bench/README.md.
#
#   bench/run.sh [--users N] [--messages N] [--oneliners N] [--topics N]
#                [--selected N] [--runs N] [--seed S] [--build DIR] [--no-build]
#                [--memory-records "A B"] [--no-memory] [--random-user-bytes]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
users=20000
messages=20000
oneliners=5000
topics=10
selected=500
runs=5
seed=1
build="$root/build-bench"
configure=1
memory_records="1000 100000"
memory=1
random_user_bytes=0

usage() {
  sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
}

while [ $# -gt 0 ]; do
  case "$1" in
    --users) users=$2; shift 2 ;;
    --messages) messages=$2; shift 2 ;;
    --oneliners) oneliners=$2; shift 2 ;;
    --topics) topics=$2; shift 2 ;;
    --selected) selected=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --no-build) configure=0; shift ;;
    --memory-records) memory_records=$2; shift 2 ;;
    --no-memory) memory=0; shift ;;
    --random-user-bytes) random_user_bytes=1; shift ;;
    -h|--help) usage ;;
    *) echo "bench/run.sh: unknown option $1" >&2; usage ;;
  esac
done

[ -x /usr/bin/time ] || { echo "bench/run.sh: needs /usr/bin/time (Debian package time)" >&2; exit 2; }

if [ "$configure" = 1 ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSIFTER_BENCH=ON >/dev/null
  cmake --build "$build" -j"$(nproc)" --target sifter sifter-mkbbs sifter-bench-read \
    sifter-bench-records >/dev/null
fi
sifter="$build/sifter"
mkbbs="$build/sifter-mkbbs"
read_reference="$build/sifter-bench-read"
record_reference="$build/sifter-bench-records"

work=$(mktemp -d "${TMPDIR:-/tmp}/sifter-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

now_ns() { date +%s%N; }
seconds_since() { awk -v a="$1" -v b="$(now_ns)" 'BEGIN { printf "%.6f\n", (b - a) / 1e9 }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f\n", a / b }'; }

# make_bbs DIR USERS MESSAGES ONELINERS SELECTED: a fresh BBS as drive C: in DIR.
make_bbs() {
  "$mkbbs" "$1" --users "$2" --messages "$3" --oneliners "$4" --topics "$topics" --seed "$seed" \
    --now 2026-01-01 --flagged "$5" >/dev/null
}

# randomize_users FILE: every byte of each user record that the selection
# rules do not read (all but flags, securityLevel, callCount, uploadK,
# downloadK, postCount and lastCallTime) becomes a seeded random byte, so the
# same users are selected from records that look like nothing mkbbs makes.
randomize_users() {
  perl -e '
    my ($path, $seed) = @ARGV;
    srand($seed);
    open(my $f, "+<:raw", $path) or die "$path: $!";
    my $data = do { local $/; <$f> };
    my $mask = "\0" x 1048;
    for my $field ([343, 26], [373, 2], [385, 4], [826, 4], [834, 4], [838, 4], [914, 4]) {
      substr($mask, $field->[0], $field->[1]) = "\xff" x $field->[1];
    }
    my $other = ~$mask;
    for (my $at = 0; $at + 1048 <= length $data; $at += 1048) {
      my $noise = pack("L*", map { int rand 4294967296 } 1 .. 262);
      substr($data, $at, 1048) = (substr($data, $at, 1048) & $mask) | ($noise & $other);
    }
    seek($f, 0, 0) or die;
    print $f $data or die;
    close($f) or die;' "$1" "$seed"
}

# run_sifter DIR [JOURNAL [SYNC]]: purges the flagged users of the BBS in DIR,
# output to a file, with the journal in the folder JOURNAL (default: none),
# its syncs on unless SYNC is off; sets wall (seconds) and rss (KiB).
run_sifter() {
  local start
  local journal=${2:-off}
  start=$(now_ns)
  (cd "$1/VBBS" && SIFTER_DRIVE_C=.. SIFTER_JOURNAL="$journal" SIFTER_JOURNAL_SYNC="${3:-on}" \
    /usr/bin/time -v -o "$work/time.txt" "$sifter" '/FLAG=!' \
    >"$work/out.txt" </dev/null) || { echo "bench/run.sh: sifter failed" >&2; cat "$work/out.txt" >&2; exit 1; }
  wall=$(seconds_since "$start")
  rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
}

# memory_at_question DIR: runs sifter /FLAG=! /PROMPT on the BBS in DIR
# (5 flagged users), answers yes to the first four and, while it waits for
# the fifth answer, reads its memory from /proc: sets vm_rss, rss_anon and
# rss_file (KiB), and mapped and mapped_rss (KiB: the mappings of EMAIL.DAT
# and ONELINE.DAT, and what of them is resident).
memory_at_question() {
  local keys="$work/keys" out="$work/prompt-out.txt" pid waited=0
  rm -f "$keys"
  mkfifo "$keys"
  (cd "$1/VBBS" && SIFTER_DRIVE_C=.. SIFTER_JOURNAL=off exec "$sifter" '/FLAG=!' /PROMPT <"$keys" >"$out") &
  pid=$!
  exec 3>"$keys"
  printf 'yyyy' >&3
  # The fifth candidate's line comes just before its question.
  until [ "$(grep -c '^     #' "$out" 2>/dev/null)" -ge 5 ]; do
    sleep 0.01
    waited=$((waited + 1))
    [ "$waited" -lt 3000 ] || { echo "bench/run.sh: sifter did not reach its fifth question" >&2; exit 1; }
  done
  sleep 0.1
  vm_rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
  rss_anon=$(awk '/^RssAnon:/ { print $2 }' "/proc/$pid/status")
  rss_file=$(awk '/^RssFile:/ { print $2 }' "/proc/$pid/status")
  read -r mapped mapped_rss < <(awk '
    / \/.*(EMAIL|ONELINE)\.DAT$/ { mail = 1; next }
    /^[0-9a-f]+-[0-9a-f]+ / { mail = 0; next }
    mail && /^Size:/ { size += $2 }
    mail && /^Rss:/ { rss += $2 }
    END { print size + 0, rss + 0 }' "/proc/$pid/smaps")
  printf 'y' >&3
  exec 3>&-
  wait "$pid" || { echo "bench/run.sh: sifter /PROMPT failed" >&2; cat "$out" >&2; exit 1; }
}

# purged_count DIR: the candidate lines of the run's log.
purged_count() { grep -c '^     #' "$1/VBBS/DATA/SIFTER.LOG" || true; }

echo "Sifter benchmark: $users users, EMAIL.DAT $messages records, ONELINE.DAT $oneliners records,"
echo "$topics voting topics, $selected users selected; $runs runs; $(nproc) cores"

make_bbs "$work/pristine" "$users" "$messages" "$oneliners" "$selected"
if [ "$random_user_bytes" = 1 ]; then
  randomize_users "$work/pristine/VBBS/DATA/USERFILE.DAT"
  echo "user records: random bytes outside the fields the selection reads"
fi
# The same BBS with empty mail files: what a purge costs besides the scan.
cp -a "$work/pristine" "$work/nomail"
: >"$work/nomail/VBBS/MAIL/EMAIL.DAT"
: >"$work/nomail/VBBS/MAIL/ONELINE.DAT"

: >"$work/program" ; : >"$work/rss" ; : >"$work/reads" ; : >"$work/records" ; : >"$work/nomail.t"
: >"$work/journal.t" ; : >"$work/journal.bytes" ; : >"$work/nosync.t"
for run in $(seq "$runs"); do
  rm -rf "$work/run" "$work/ref" "$work/run-nomail" "$work/run-journal" "$work/journal" \
    "$work/run-nosync" "$work/journal-nosync"
  cp -a "$work/pristine" "$work/run"
  cp -a "$work/pristine" "$work/ref"
  cp -a "$work/nomail" "$work/run-nomail"
  cp -a "$work/pristine" "$work/run-journal"
  cp -a "$work/pristine" "$work/run-nosync"

  # The same purge with every change journaled first.
  run_sifter "$work/run-journal" "$work/journal"
  echo "$wall" >>"$work/journal.t"
  cat "$work/journal"/*.journal | wc -c >>"$work/journal.bytes"
  # ... and with the journal's syncs left out (SIFTER_JOURNAL_SYNC=off).
  run_sifter "$work/run-nosync" "$work/journal-nosync" off
  echo "$wall" >>"$work/nosync.t"

  run_sifter "$work/run"
  echo "$wall" >>"$work/program"
  echo "$rss" >>"$work/rss"
  purged=$(purged_count "$work/run")
  if [ "$purged" != "$selected" ]; then
    echo "bench/run.sh: sifter purged $purged users, not $selected" >&2
    exit 1
  fi

  run_sifter "$work/run-nomail"
  echo "$wall" >>"$work/nomail.t"

  "$read_reference" "$selected" "$work/run/VBBS/MAIL/EMAIL.DAT" "$work/run/VBBS/MAIL/ONELINE.DAT" \
    2>/dev/null >>"$work/reads"
  "$record_reference" "$work/ref/VBBS/DATA/USERFILE.DAT" '!' "$work/ref/VBBS/MAIL/EMAIL.DAT" \
    "$work/ref/VBBS/MAIL/ONELINE.DAT" 2>/dev/null >>"$work/records"
  for file in EMAIL.DAT ONELINE.DAT; do
    cmp -s "$work/run/VBBS/MAIL/$file" "$work/ref/VBBS/MAIL/$file" ||
      { echo "bench/run.sh: $file differs between sifter and the record-at-a-time reference" >&2; exit 1; }
  done
  echo "run $run: program $(tail -1 "$work/program") s, read limit $(tail -1 "$work/reads") s," \
    "record-at-a-time $(tail -1 "$work/records") s"
done

program=$(median <"$work/program")
peak=$(median <"$work/rss")
reads=$(median <"$work/reads")
records=$(median <"$work/records")
nomail=$(median <"$work/nomail.t")
journaled=$(median <"$work/journal.t")
journal_bytes=$(median <"$work/journal.bytes")
nosync=$(median <"$work/nosync.t")
# The journal's syncs of one run, counted by strace where it is installed.
syncs=""
if command -v strace >/dev/null; then
  rm -rf "$work/run-strace" "$work/journal-strace"
  cp -a "$work/pristine" "$work/run-strace"
  (cd "$work/run-strace/VBBS" && SIFTER_DRIVE_C=.. SIFTER_JOURNAL="$work/journal-strace" \
    strace -f -c -o "$work/strace.txt" -e trace=msync,fdatasync,fsync "$sifter" '/FLAG=!' \
    >/dev/null </dev/null)
  syncs=$(awk '$NF == "msync" || $NF == "fdatasync" { n += $4 } END { print n + 0 }' "$work/strace.txt")
fi
scan=$(awk -v a="$program" -v b="$nomail" 'BEGIN { printf "%.6f\n", a - b }')

echo
echo "Medians of $runs runs ($(nproc) cores):"
printf '  program (sifter, wall time)          %9.3f s\n' "$program"
printf '  peak resident memory                 %9d KiB\n' "$peak"
printf '  read limit (both mail files x %d)  %9.3f s\n' "$selected" "$reads"
printf '  record-at-a-time reference (mail)    %9.3f s\n' "$records"
printf '  program without mail (same purges)   %9.3f s\n' "$nomail"
printf '  program with the journal             %9.3f s\n' "$journaled"
printf '  program with the journal, no syncs   %9.3f s\n' "$nosync"
if [ -n "$syncs" ]; then
  printf '  journal syncs                        %9d, %s per purged user\n' "$syncs" \
    "$(awk -v a="$syncs" -v b="$selected" 'BEGIN { printf "%.2f", a / b }')"
fi
printf '  journal                              %9d bytes, %d per purged user\n' "$journal_bytes" \
  "$((journal_bytes / selected))"
echo "  program / read limit               $(ratio "$program" "$reads")"
echo "  record-at-a-time / program         $(ratio "$records" "$program")"
echo "  mail scan (program - without mail) / read limit  $(ratio "$scan" "$reads")"
echo "  program with the journal / program  $(ratio "$journaled" "$program")"
echo "  mail files: the same bytes as the record-at-a-time reference"

if [ "$memory" = 1 ]; then
  echo
  echo "Memory by mail file size ($users users, 5 selected; EMAIL.DAT only), in KiB:"
  echo "the peak resident set of a run, and while a /PROMPT run waits for its fifth answer:"
  echo "resident (anonymous, file-backed), and the mail files' mapping (its size, resident)."
  echo "Resident pages of a file mapping are the page cache's, shared, not the program's."
  printf '  %12s %10s %9s | %9s %9s %9s | %9s %9s\n' "mail records" "file size" "peak" \
    "resident" "anonymous" "file" "mapped" "resident"
  for records in $memory_records; do
    rm -rf "$work/mem"
    make_bbs "$work/mem" "$users" "$records" 0 5
    size=$(( $(stat -c %s "$work/mem/VBBS/MAIL/EMAIL.DAT") / 1024 ))
    cp -a "$work/mem" "$work/mem-prompt"
    run_sifter "$work/mem"
    memory_at_question "$work/mem-prompt"
    rm -rf "$work/mem-prompt"
    printf '  %12d %10d %9d | %9d %9d %9d | %9d %9d\n' "$records" "$size" "$rss" "$vm_rss" \
      "$rss_anon" "$rss_file" "$mapped" "$mapped_rss"
  done
fi
