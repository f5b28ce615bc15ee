#!/usr/bin/env bash
# Installs the Debian packages of scripts/deps.txt that are not installed yet,
# and on any host but arm64 those of scripts/deps-aarch64-cross.txt.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$here/deps.txt")
[[ $(dpkg --print-architecture) != arm64 ]] && lists+=("$here/deps-aarch64-cross.txt")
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
