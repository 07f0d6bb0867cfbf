#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need.
# As root it installs what is missing; otherwise it names what is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config clang-format
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl1-mesa-dev
  libsqlite3-dev sqlite3 hyperfine xvfb xauth
  zlib1g-dev libxxhash-dev python3
  # The search cache's test on a filesystem with 1-second file times: an
  # ext4 image made, loop-mounted and given times with debugfs.
  e2fsprogs mount
  # The query tool's test reads its JSON and GeoJSON back with a real parser.
  nlohmann-json3-dev
  # The manual pages' source format, and what the package test checks the
  # Debian package with (dpkg-shlibdeps, desktop-file-validate, appstreamcli,
  # man, the bash completion library, lintian).
  scdoc dpkg-dev desktop-file-utils appstream man-db bash-completion lintian
)
if [ "${WEXO_WITH_FUZZ:-0}" = 1 ]; then
  packages+=(clang libclang-rt-14-dev)
fi
# tools/desktop_screenshots.sh: a window manager, input and window tools, a
# screen grabber.
if [ "${WEXO_WITH_DESKTOP:-0}" = 1 ]; then
  packages+=(openbox xdotool wmctrl x11-utils imagemagick)
fi

missing=()
for p in "${packages[@]}"; do
  # A python3 of another origin (pyenv, say) serves as well as Debian's.
  if [ "$p" = python3 ] && command -v python3 >/dev/null; then continue; fi
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "These Debian packages are missing: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
