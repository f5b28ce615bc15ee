#!/usr/bin/env bash
# Sifter's quick start: installs what the build needs (only that: the test
# tools come with scripts/test.sh), builds every program in build/ (so that
# `cmake --install build` works afterwards), makes a fresh demo BBS in demo/
# (removed and made again on every run; nothing outside demo/ and build/ is
# touched), shows sifter-preview's list and then runs sifter on it with
# /PROMPT, from the demo's C:\VBBS folder, as a sysop would: preview first,
# purge only when the preview foresees no stop.
#
# Answer each "Delete this user?" with Y (or Enter) or N. When standard input
# is not a terminal its bytes are the answers, for example:
#   yes y | scripts/demo.sh
#   printf 'ynyny' | scripts/demo.sh
# Running out of answers at the question ends sifter like Ctrl-C (exit 255).
#
# Exits with sifter's exit code.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# The build must not eat the answers waiting on standard input.
"$root/scripts/install-deps.sh" build </dev/null
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIFTER_TESTS=OFF </dev/null >/dev/null
cmake --build build -j "$(nproc)" </dev/null

demo="$root/demo"
drive="$demo/c"
rm -rf "$demo"
mkdir -p "$demo"
build/sifter-mkbbs "$drive" </dev/null >/dev/null
cp -a "$drive" "$demo/before"

# Users who have not called for two years and are below co-sysop level:
# a handful of the demo's 60.
criteria=(/NOTCALLED=730 /MAXSEC=99)
# The preview as a plain list (its output through a pipe), which stays on
# the terminal: sifter's screen clears it only once Enter is pressed.
echo "Preview: cd demo/c/VBBS && SIFTER_DRIVE_C=$drive sifter-preview ${criteria[*]} /PROMPT"
status=0
(cd "$drive/VBBS" && SIFTER_DRIVE_C="$drive" "$root/build/sifter-preview" "${criteria[@]}" /PROMPT) |
  cat || status=$?
if ((status != 0)); then
  echo "sifter-preview ended with exit code $status: sifter would stop, so it is not run."
  exit "$status"
fi
if [[ -t 0 ]]; then
  read -r -p "Press Enter to run sifter on these users (Ctrl-C to stop here). " _
fi
# Sifter draws in the terminal's top-left 80 x 25 cells; start from a clean
# terminal so nothing from the build shows beside it.
[[ -t 1 ]] && printf '\033[H\033[2J'
# The run's journal stays in the demo too, not among the sysop's own runs.
(cd "$drive/VBBS" && SIFTER_DRIVE_C="$drive" SIFTER_JOURNAL="$demo/journal" \
  "$root/build/sifter" "${criteria[@]}" /PROMPT) || status=$?

echo
echo "Ran: cd demo/c/VBBS && SIFTER_DRIVE_C=$drive sifter ${criteria[*]} /PROMPT"
echo "sifter ended with exit code $status."
log="$drive/VBBS/DATA/SIFTER.LOG"
if [[ -f "$log" ]]; then
  echo "Its log, demo/c/VBBS/DATA/SIFTER.LOG:"
  # DOS text: CR LF line ends, code page 437 line drawing.
  tr -d '\r' <"$log" | { iconv -f CP437 -t UTF-8 2>/dev/null || cat; } | sed 's/^/  | /'
fi
echo "Files changed (compared with the untouched copy in demo/before):"
changed=0
while IFS= read -r -d '' file; do
  name=${file#"$demo/before/"}
  if [[ ! -e "$drive/$name" ]]; then
    echo "  removed  demo/c/$name"
    changed=1
  elif ! cmp -s "$file" "$drive/$name"; then
    echo "  changed  demo/c/$name"
    changed=1
  fi
done < <(find "$demo/before" -type f -print0 | sort -z)
while IFS= read -r -d '' file; do
  name=${file#"$drive/"}
  if [[ ! -e "$demo/before/$name" ]]; then
    echo "  created  demo/c/$name"
    changed=1
  fi
done < <(find "$drive" -type f -print0 | sort -z)
((changed)) || echo "  none"
echo "Its journal is in demo/journal; to put the BBS back as it was:"
echo "  (cd demo/c/VBBS && SIFTER_JOURNAL=$demo/journal $root/build/sifter-undo last)"
echo "Run scripts/demo.sh again for a fresh demo BBS."
exit "$status"
