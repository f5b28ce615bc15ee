#!/bin/bash
# Benchmark of a purge run on a large BBS: sifter against an ideal reference
# that does the designed work at the least cost, with the journal and without,
# at many voting topics, as the purged users and the mail grow, in system
# calls per purged user and in memory. See bench/README.md.
#
#   bench/run.sh [--users N] [--messages N] [--oneliners N] [--topics N]
#                [--selected N] [--runs N] [--seed S] [--build DIR] [--no-build]
#                [--sifter PROGRAM] [--cases "main topics growth syscalls memory"]
#                [--topic-counts "80 160"] [--growth-selected "125 ... 2000"]
#                [--growth-mail "6250 ... 400000"] [--growth-runs N] [--memory-records "A B"]
#                [--random-user-bytes]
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
sifter=""
cases="main topics growth syscalls memory"
topic_counts="80 160"
growth_selected="125 250 500 1000 2000"
growth_mail="6250 25000 100000 400000"
memory_records="1000 25000 100000"
growth_runs=3
random_user_bytes=0

usage() {
  sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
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
    --sifter) sifter=$2; shift 2 ;;
    --cases) cases=$2; shift 2 ;;
    --topic-counts) topic_counts=$2; shift 2 ;;
    --growth-selected) growth_selected=$2; shift 2 ;;
    --growth-mail) growth_mail=$2; shift 2 ;;
    --growth-runs) growth_runs=$2; shift 2 ;;
    --memory-records) memory_records=$2; shift 2 ;;
    --random-user-bytes) random_user_bytes=1; shift ;;
    -h|--help) usage ;;
    *) echo "bench/run.sh: unknown option $1" >&2; usage ;;
  esac
done

has_case() { case " $cases " in *" $1 "*) return 0 ;; *) return 1 ;; esac; }

if [ "$configure" = 1 ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSIFTER_BENCH=ON -DSIFTER_TESTS=OFF \
    >/dev/null
  cmake --build "$build" -j"$(nproc)" --target sifter sifter-mkbbs sifter-bench-read \
    sifter-bench-records sifter-bench-ideal sifter-bench-time >/dev/null
fi
[ -n "$sifter" ] || sifter="$build/sifter"
sifter="$(cd "$(dirname "$sifter")" && pwd)/$(basename "$sifter")"
mkbbs="$build/sifter-mkbbs"
read_reference="$build/sifter-bench-read"
record_reference="$build/sifter-bench-records"
ideal="$build/sifter-bench-ideal"
stopwatch="$build/sifter-bench-time"

work=$(mktemp -d "${TMPDIR:-/tmp}/sifter-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f\n", a / b }'; }
per() { awk -v a="$1" -v b="$2" -v s="$3" 'BEGIN { printf "%.1f\n", a * s / b }'; }

# make_bbs DIR USERS MESSAGES ONELINERS TOPICS SELECTED: a fresh BBS as drive C: in DIR.
# sifter-mkbbs makes at most 99 topics; more are copies of the first.
make_bbs() {
  local made=$5
  [ "$made" -le 99 ] || made=99
  "$mkbbs" "$1" --users "$2" --messages "$3" --oneliners "$4" --topics "$made" --seed "$seed" \
    --now 2026-01-01 --flagged "$6" >/dev/null
  if [ "$5" -gt "$made" ]; then
    local topic
    head -c 546 "$1/VBBS/VOTE.CFG" >"$work/topic.cfg"
    for topic in $(seq $((made + 1)) "$5"); do
      cat "$work/topic.cfg" >>"$1/VBBS/VOTE.CFG"
      cp "$1/VBBS/DATA/VOTE1.DAT" "$1/VBBS/DATA/VOTE$topic.DAT"
    done
  fi
  if [ "$random_user_bytes" = 1 ]; then randomize_users "$1/VBBS/DATA/USERFILE.DAT"; fi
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

# run_program PROGRAM PRISTINE KEEP JOURNAL: runs PROGRAM /FLAG=! on a fresh
# copy of the BBS PRISTINE, always at the same path ($work/run, so that the
# host paths in the journals are alike), with the journal in $work/journal
# (JOURNAL on: without the journal's syncs, as the ideal reference does not
# sync; synced: with them, as sifter runs by default) or none (off); the copy, its output and journal go to KEEP
# (or are dropped: "-"). Sets wall and cpu (seconds) and rss (KiB).
run_program() {
  local program=$1 pristine=$2 keep=$3 journal=$4 result code
  rm -rf "$work/run" "$work/journal"
  cp -a "$pristine" "$work/run"
  local folder=off sync=off
  [ "$journal" != off ] && folder="$work/journal"
  [ "$journal" = synced ] && sync=on
  result=$(cd "$work/run/VBBS" && SIFTER_DRIVE_C=.. SIFTER_JOURNAL="$folder" SIFTER_JOURNAL_SYNC=$sync \
    "$stopwatch" "$work/run/out.txt" "$program" '/FLAG=!')
  read -r wall user sys rss code <<<"$result"
  if [ "$code" != 0 ]; then
    echo "bench/run.sh: $(basename "$program") ended with $code" >&2
    cat "$work/run/out.txt" >&2
    exit 1
  fi
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.6f\n", u + s }')
  if [ "$keep" != - ]; then
    rm -rf "$keep" "$keep.journal"
    mv "$work/run" "$keep"
    [ "$journal" != off ] && mv "$work/journal" "$keep.journal"
  fi
  return 0
}

# same_output A B: the two kept runs left the same BBS files, log, screen
# and journal entries.
same_output() {
  if ! diff -r "$1" "$2" >/dev/null; then
    echo "bench/run.sh: $(basename "$1") and $(basename "$2") differ:" >&2
    diff -rq "$1" "$2" >&2 || true
    exit 1
  fi
  if [ -d "$1.journal" ] &&
    ! "$ideal" --same-journal "$1.journal"/*.journal "$2.journal"/*.journal; then
    exit 1
  fi
}

# purged_count DIR: the candidate lines of a kept run's log.
purged_count() { grep -c '^     #' "$1/VBBS/DATA/SIFTER.LOG" || true; }

# mail_entries DIR: the messages a kept run's journal says it marked.
mail_entries() {
  perl -e '
    local $/; my $b = <STDIN>; my ($i, $n) = (0, 0);
    while ($i + 10 <= length $b && substr($b, $i, 4) eq "\xa7SJE") {
      my $type = ord substr($b, $i + 5, 1);
      my $len = unpack("V", substr($b, $i + 6, 4));
      $n++ if $type == 6;
      $i += 14 + $len;
    }
    print "$n\n";' <"$1.journal"/*.journal
}

# timed NAME PROGRAM PRISTINE KEEP JOURNAL: run_program, its wall and CPU
# time appended to $work/NAME.wall and $work/NAME.cpu.
timed() {
  run_program "$2" "$3" "$4" "$5"
  echo "$wall" >>"$work/$1.wall"
  echo "$cpu" >>"$work/$1.cpu"
}
wall_of() { median <"$work/$1.wall"; }
cpu_of() { median <"$work/$1.cpu"; }

echo "Sifter benchmark: $users users, EMAIL.DAT $messages records, ONELINE.DAT $oneliners records,"
echo "$topics voting topics, $selected users selected; $runs runs; $(nproc) cores; $(uname -m)"
echo "sifter: $sifter"
[ "$random_user_bytes" = 1 ] && echo "user records: random bytes outside the fields the selection reads"

make_bbs "$work/pristine" "$users" "$messages" "$oneliners" "$topics" "$selected"

# --- The default BBS: sifter, the ideal reference, the read limit ----------
if has_case main; then
  # The same BBS with empty mail files: what a purge costs besides the scan.
  cp -a "$work/pristine" "$work/nomail"
  : >"$work/nomail/VBBS/MAIL/EMAIL.DAT"
  : >"$work/nomail/VBBS/MAIL/ONELINE.DAT"
  : >"$work/reads"
  for run in $(seq "$runs"); do
    # Sifter and the reference in turn, the order changing from run to run,
    # so that a machine that slows down or speeds up weighs on both alike.
    if [ $((run % 2)) = 1 ]; then order="sifter ideal"; else order="ideal sifter"; fi
    for journal in off on; do
      for who in $order; do
        program=$sifter
        [ "$who" = ideal ] && program=$ideal
        timed "$who-$journal" "$program" "$work/pristine" "$work/kept-$who-$journal" "$journal"
        [ "$who-$journal" = sifter-off ] && echo "$rss" >>"$work/sifter.rss"
      done
      same_output "$work/kept-sifter-$journal" "$work/kept-ideal-$journal"
    done
    purged=$(purged_count "$work/kept-sifter-off")
    if [ "$purged" != "$selected" ]; then
      echo "bench/run.sh: sifter purged $purged users, not $selected" >&2
      exit 1
    fi
    timed nomail "$sifter" "$work/nomail" - off
    timed sifter-synced "$sifter" "$work/pristine" - synced
    "$read_reference" "$selected" "$work/pristine/VBBS/MAIL/EMAIL.DAT" \
      "$work/pristine/VBBS/MAIL/ONELINE.DAT" 2>/dev/null >>"$work/reads"
    echo "run $run: sifter $(tail -1 "$work/sifter-off.wall") s, ideal $(tail -1 "$work/ideal-off.wall") s;" \
      "with the journal $(tail -1 "$work/sifter-on.wall") s, $(tail -1 "$work/ideal-on.wall") s"
  done
  journal_bytes=$(cat "$work/kept-sifter-on.journal"/*.journal | wc -c)
  marked=$(mail_entries "$work/kept-sifter-on")
  # The record-at-a-time reference, once: it takes a hundred times as long.
  rm -rf "$work/ref"
  cp -a "$work/pristine" "$work/ref"
  records=$("$record_reference" "$work/ref/VBBS/DATA/USERFILE.DAT" '!' "$work/ref/VBBS/MAIL/EMAIL.DAT" \
    "$work/ref/VBBS/MAIL/ONELINE.DAT" 2>/dev/null)
  for file in EMAIL.DAT ONELINE.DAT; do
    cmp -s "$work/kept-sifter-off/VBBS/MAIL/$file" "$work/ref/VBBS/MAIL/$file" ||
      { echo "bench/run.sh: $file differs between sifter and the record-at-a-time reference" >&2; exit 1; }
  done
  rm -rf "$work/ref"

  program=$(wall_of sifter-off)
  reads=$(median <"$work/reads")
  scan=$(awk -v a="$program" -v b="$(wall_of nomail)" 'BEGIN { printf "%.6f\n", a - b }')
  echo
  echo "Medians of $runs runs (wall time; CPU time, user and system, in brackets):"
  printf '  sifter                                %8.3f s  (%.3f s)\n' "$program" "$(cpu_of sifter-off)"
  printf '  ideal reference                       %8.3f s  (%.3f s)\n' "$(wall_of ideal-off)" \
    "$(cpu_of ideal-off)"
  printf '  sifter with the journal               %8.3f s  (%.3f s)\n' "$(wall_of sifter-on)" \
    "$(cpu_of sifter-on)"
  printf '  ideal reference with the journal      %8.3f s  (%.3f s)\n' "$(wall_of ideal-on)" \
    "$(cpu_of ideal-on)"
  printf '  sifter with the journal and its syncs %8.3f s  (%.3f s)\n' "$(wall_of sifter-synced)" \
    "$(cpu_of sifter-synced)"
  printf '  sifter without mail (same purges)     %8.3f s\n' "$(wall_of nomail)"
  printf '  read limit (both mail files x %d)   %8.3f s\n' "$selected" "$reads"
  printf '  record-at-a-time reference (mail)     %8.3f s  (one run)\n' "$records"
  printf '  peak resident memory of sifter        %8d KiB\n' "$(median <"$work/sifter.rss")"
  printf '  journal                               %8d bytes, %d per purged user\n' \
    "$journal_bytes" "$((journal_bytes / selected))"
  printf '  messages marked                       %8d, %s per purged user\n' "$marked" \
    "$(per "$marked" "$selected" 1)"
  echo "  sifter / ideal reference              $(ratio "$program" "$(wall_of ideal-off)")" \
    " ($(ratio "$(cpu_of sifter-off)" "$(cpu_of ideal-off)"))"
  echo "  sifter / ideal, with the journal      $(ratio "$(wall_of sifter-on)" "$(wall_of ideal-on)")" \
    " ($(ratio "$(cpu_of sifter-on)" "$(cpu_of ideal-on)"))"
  echo "  sifter: journal on / off              $(ratio "$(wall_of sifter-on)" "$program")" \
    " ($(ratio "$(cpu_of sifter-on)" "$(cpu_of sifter-off)"))"
  echo "  sifter: journal synced / off          $(ratio "$(wall_of sifter-synced)" "$program")" \
    " ($(ratio "$(cpu_of sifter-synced)" "$(cpu_of sifter-off)"))"
  echo "  sifter / read limit                   $(ratio "$program" "$reads")"
  echo "  mail scan (sifter - without mail) / read limit  $(ratio "$scan" "$reads")"
  echo "  record-at-a-time / sifter             $(ratio "$records" "$program")"
  echo "  output: the same BBS files, log, screen and journal entries as the ideal reference's"
fi

# --- Many voting topics ----------------------------------------------------
if has_case topics; then
  echo
  echo "Many voting topics ($users users, $selected purged; medians of $runs runs, wall time;"
  echo "CPU time in brackets):"
  printf '  %6s | %15s %15s | %15s %15s | %11s %11s\n' topics "sifter" "with journal" \
    "ideal" "with journal" "journal on/" "sifter/"
  printf '  %6s | %15s %15s | %15s %15s | %11s %11s\n' "" "" "" "" "" "off" "ideal, on"
  for count in $topic_counts; do
    rm -rf "$work/topics"
    make_bbs "$work/topics" "$users" "$messages" "$oneliners" "$count" "$selected"
    for name in t-sifter-off t-sifter-on t-ideal-off t-ideal-on; do
      : >"$work/$name.wall"
      : >"$work/$name.cpu"
    done
    for run in $(seq "$runs"); do
      for journal in off on; do
        timed "t-sifter-$journal" "$sifter" "$work/topics" "$work/kept-t-sifter-$journal" "$journal"
        timed "t-ideal-$journal" "$ideal" "$work/topics" "$work/kept-t-ideal-$journal" "$journal"
        same_output "$work/kept-t-sifter-$journal" "$work/kept-t-ideal-$journal"
      done
    done
    printf '  %6d | %6.3f (%6.3f) %6.3f (%6.3f) | %6.3f (%6.3f) %6.3f (%6.3f) | %4s (%4s) %4s (%4s)\n' \
      "$count" "$(wall_of t-sifter-off)" "$(cpu_of t-sifter-off)" "$(wall_of t-sifter-on)" \
      "$(cpu_of t-sifter-on)" "$(wall_of t-ideal-off)" "$(cpu_of t-ideal-off)" \
      "$(wall_of t-ideal-on)" "$(cpu_of t-ideal-on)" \
      "$(ratio "$(wall_of t-sifter-on)" "$(wall_of t-sifter-off)")" \
      "$(ratio "$(cpu_of t-sifter-on)" "$(cpu_of t-sifter-off)")" \
      "$(ratio "$(wall_of t-sifter-on)" "$(wall_of t-ideal-on)")" \
      "$(ratio "$(cpu_of t-sifter-on)" "$(cpu_of t-ideal-on)")"
  done
  rm -rf "$work/topics"
  echo "  (outputs: the same as the ideal reference's, with the journal and without)"
fi

# --- Growth: purged users and mail records ---------------------------------
# grow_time PURGED MAIL: the median CPU time of sifter on a BBS with PURGED
# users flagged and MAIL mail records (four fifths of them in EMAIL.DAT).
grow_time() {
  rm -rf "$work/grow" "$work/grow.cpu"
  make_bbs "$work/grow" "$users" $(($2 * 4 / 5)) $(($2 / 5)) "$topics" "$1"
  for run in $(seq "$growth_runs"); do
    run_program "$sifter" "$work/grow" - off
    echo "$cpu" >>"$work/grow.cpu"
  done
  median <"$work/grow.cpu"
}

if has_case growth; then
  echo
  echo "Growth ($users users, $topics topics, no journal; CPU time, medians of $growth_runs runs):"
  echo "  the run, and the mail scan's cost per purged user and mail record (the run less the"
  echo "  same run with empty mail files, divided by purged users x mail records), in ns;"
  echo "  and the cost of a purged user without the scan (the run with empty mail files, per user)"
  printf '  %7s |' "purged"
  for mail in $growth_mail; do printf ' %19s' "$mail mail"; done
  printf ' | %17s\n' "no mail, per user"
  for count in $growth_selected; do
    printf '  %7d |' "$count"
    base=$(grow_time "$count" 0)
    for mail in $growth_mail; do
      time=$(grow_time "$count" "$mail")
      cost=$(awk -v t="$time" -v b="$base" -v p="$count" -v m="$mail" \
        'BEGIN { printf "%.2f\n", (t - b) * 1e9 / (p * m) }')
      printf ' %7.3f s %6.2f ns' "$time" "$cost"
    done
    printf ' | %6.3f s %5.0f us\n' "$base" "$(per "$base" "$count" 1000000)"
  done
  rm -rf "$work/grow"
fi

# --- System calls per purged user ------------------------------------------
if has_case syscalls; then
  echo
  if ! command -v strace >/dev/null; then
    echo "System calls: strace is not installed (Debian package strace); left out."
  else
    # The same BBS with nobody flagged: the calls that do not come per purge.
    rm -rf "$work/nobody"
    make_bbs "$work/nobody" "$users" "$messages" "$oneliners" "$topics" 0
    # count_calls PROGRAM PRISTINE JOURNAL: strace -c of a run, as "name count" lines.
    # JOURNAL: off, on (without its syncs, as the timed runs), or synced.
    count_calls() {
      local folder=off sync=off
      rm -rf "$work/run" "$work/journal"
      cp -a "$2" "$work/run"
      [ "$3" != off ] && folder="$work/journal"
      [ "$3" = synced ] && sync=on
      (cd "$work/run/VBBS" && SIFTER_DRIVE_C=.. SIFTER_JOURNAL="$folder" SIFTER_JOURNAL_SYNC=$sync \
        strace -f -c -o "$work/strace.txt" "$1" '/FLAG=!' >/dev/null </dev/null)
      # Columns: % time, seconds, usecs/call, calls, errors (may be empty), syscall.
      awk '$1 ~ /^[0-9.]+$/ && $4 ~ /^[0-9]+$/ && $NF != "total" { print $NF, $4 }' \
        "$work/strace.txt" | sort
    }
    # The messages marked, from the journal of a run.
    rm -rf "$work/run" "$work/journal"
    run_program "$ideal" "$work/pristine" "$work/kept-calls" on
    marked=$(mail_entries "$work/kept-calls")
    rm -rf "$work/kept-calls" "$work/kept-calls.journal"
    target=$(awk -v t="$topics" -v m="$marked" -v p="$selected" 'BEGIN { printf "%.1f\n", 17 + 4 * t + 2 * m / p }')
    echo "System calls per purged user (strace -c; the run less the same BBS with nobody flagged,"
    echo "divided by $selected). Target: 17 + 4 x $topics topics + 2 x $(per "$marked" "$selected" 1) messages = $target"
    for who in sifter ideal; do
      program=$sifter
      [ "$who" = ideal ] && program=$ideal
      journals="off on"
      [ "$who" = sifter ] && journals="off on synced"
      for journal in $journals; do
        count_calls "$program" "$work/pristine" "$journal" >"$work/calls-all"
        count_calls "$program" "$work/nobody" "$journal" >"$work/calls-none"
        join -a 1 -e 0 -o 0,1.2,2.2 "$work/calls-all" "$work/calls-none" |
          awk -v p="$selected" '{ d = ($2 - $3) / p; if (d >= 0.05 || d <= -0.05) printf "%s %.1f\n", $1, d; t += d }
                                END { printf "total %.1f\n", t }' >"$work/calls-per"
        printf '  %-6s journal %-6s %6s  (%s)\n' "$who" "$journal" \
          "$(awk '$1 == "total" { print $2 }' "$work/calls-per")" \
          "$(awk '$1 != "total" { printf "%s%s %s", sep, $1, $2; sep = ", " }' "$work/calls-per")"
      done
    done
    rm -rf "$work/nobody"
  fi
fi

# --- Memory ----------------------------------------------------------------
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

if has_case memory; then
  echo
  echo "Memory by mail file size ($users users, 5 selected; EMAIL.DAT only), in KiB:"
  echo "the peak resident set of a run, and while a /PROMPT run waits for its fifth answer:"
  echo "resident (anonymous: the program's own; file-backed: mapped pages of files, the mail"
  echo "files' among them), and the mail files' mapping (its size, what of it is resident)."
  echo "Resident pages of a file mapping are the page cache's, shared, not the program's."
  printf '  %12s %10s %9s | %9s %9s %9s | %9s %9s\n' "mail records" "file size" "peak" \
    "resident" "anonymous" "file" "mapped" "resident"
  for records in $memory_records; do
    rm -rf "$work/mem"
    make_bbs "$work/mem" "$users" "$records" 0 "$topics" 5
    size=$(($(stat -c %s "$work/mem/VBBS/MAIL/EMAIL.DAT") / 1024))
    run_program "$sifter" "$work/mem" - off
    memory_at_question "$work/mem"
    printf '  %12d %10d %9d | %9d %9d %9d | %9d %9d\n' "$records" "$size" "$rss" "$vm_rss" \
      "$rss_anon" "$rss_file" "$mapped" "$mapped_rss"
  done
  rm -rf "$work/mem"
fi
