#!/usr/bin/env bash
# Installs the Debian packages that are not installed yet:
#   scripts/install-deps.sh build   those of scripts/deps-build.txt (the demo);
#   scripts/install-deps.sh test    those and scripts/deps-test.txt, on any host
#                                   but arm64 scripts/deps-aarch64-cross.txt, on
#                                   any host but armhf scripts/deps-armhf-cross.txt
#                                   and on an x86-64 host scripts/deps-windows-cross.txt
#                                   (the default: what scripts/test.sh needs).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
what=${1:-test}
lists=("$here/deps-build.txt")
case "$what" in
  build) ;;
  test)
    lists+=("$here/deps-test.txt")
    [[ $(dpkg --print-architecture) != arm64 ]] && lists+=("$here/deps-aarch64-cross.txt")
    [[ $(dpkg --print-architecture) != armhf ]] && lists+=("$here/deps-armhf-cross.txt")
    # Wine runs x86 Windows programs on x86 hosts only (scripts/test.sh).
    if [[ $(dpkg --print-architecture) == amd64 ]]; then lists+=("$here/deps-windows-cross.txt"); fi
    ;;
  *)
    echo "usage: $0 [build|test]" >&2
    exit 2
    ;;
esac
missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done < <(cat "${lists[@]}")
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  # Packages named pkg:arch come from another architecture (multiarch).
  for pkg in "${missing[@]}"; do
    arch=${pkg#*:}
    if [[ "$pkg" == *:* ]] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      $sudo dpkg --add-architecture "$arch"
    fi
  done
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
