#!/usr/bin/env bash
# Installs every Debian package the build and the tests need, and fetches the
# typefaces. Idempotent. A stamp remembers that the packages of this very list
# were all found installed: while the list is unchanged, set-up returns at
# once without asking the package database (remove build/setup.stamp to make
# it check again).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake ninja-build pkg-config clang-format mold ccache
  nlohmann-json3-dev libeigen3-dev
  libsuitesparse-dev libmetis-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev googletest
  python3 python3-ezdxf ca-certificates
  qtkeychain-qt6-dev dbus gnome-keyring
)

stamp="$root/build/setup.stamp"
# The stamp holds a hash of the package list itself: adding a package to the
# list makes the next set-up install it.
list_hash=$(printf '%s\n' "${packages[@]}" | sha256sum | cut -d' ' -f1)

if [ "$(cat "$stamp" 2>/dev/null || true)" != "$list_hash" ]; then
  missing=()
  for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  mkdir -p "$(dirname "$stamp")"
  printf '%s\n' "$list_hash" >"$stamp.part"
  mv "$stamp.part" "$stamp"
fi

# The typefaces IBM Plex Sans and IBM Plex Mono, from the npm registry (the
# package archives alone, checked against their published integrity hashes).
# The packages carry WOFF, which Qt does not read on every platform, so they
# are unpacked to TTF into third_party/fonts/ (not in git); the build copies
# them beside the executable. A failed download leaves the application on its
# fallback font, and the next set-up tries again.
fonts_dir="$root/third_party/fonts"
font_names=(IBMPlexSans-{Regular,Medium,SemiBold,Bold} IBMPlexMono-{Regular,Medium,SemiBold,Bold})
fonts_missing=0
for f in "${font_names[@]}"; do
  [ -f "$fonts_dir/$f.ttf" ] || fonts_missing=1
done
if [ "$fonts_missing" = 1 ]; then
  echo "setup: fetching IBM Plex Sans and IBM Plex Mono"
  if python3 "$root/scripts/fetch_fonts.py" "$fonts_dir" "${font_names[@]}"; then
    echo "setup: fonts in third_party/fonts/"
  else
    echo "setup: could not fetch the fonts; the application will use its fallback typeface" >&2
  fi
fi
