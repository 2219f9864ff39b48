#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Idempotent: when
# everything is present it only checks and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  nlohmann-json3-dev libeigen3-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  python3-ezdxf
  qtkeychain-qt6-dev dbus gnome-keyring
)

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

# The typefaces IBM Plex Sans and IBM Plex Mono, from npm. The packages carry
# WOFF, which Qt does not read on every platform, so they are unpacked to TTF
# into third_party/fonts/ (not in git); the build copies them beside the
# executable. A failed download leaves the application on its fallback font.
root=$(cd "$(dirname "$0")/.." && pwd)
fonts_dir="$root/third_party/fonts"
font_names=(IBMPlexSans-{Regular,Medium,SemiBold,Bold} IBMPlexMono-{Regular,Medium,SemiBold,Bold})
fonts_missing=0
for f in "${font_names[@]}"; do
  [ -f "$fonts_dir/$f.ttf" ] || fonts_missing=1
done
if [ "$fonts_missing" = 1 ]; then
  if ! command -v npm >/dev/null 2>&1; then
    echo "setup: installing npm"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends npm
  fi
  echo "setup: fetching IBM Plex Sans and IBM Plex Mono"
  fetch_fonts() {
    local tmp=$1 t f
    (cd "$tmp" && npm pack --silent @ibm/plex-sans@1.1.0 @ibm/plex-mono@2.5.0 >/dev/null) || return 1
    for t in "$tmp"/*.tgz; do
      tar xzf "$t" -C "$tmp" --wildcards 'package/fonts/complete/woff/*.woff' || return 1
    done
    local woffs=()
    for f in "${font_names[@]}"; do woffs+=("$tmp/package/fonts/complete/woff/$f.woff"); done
    python3 "$root/scripts/woff_to_sfnt.py" "$fonts_dir" "${woffs[@]}"
  }
  font_tmp=$(mktemp -d)
  if fetch_fonts "$font_tmp"; then
    echo "setup: fonts in third_party/fonts/"
  else
    echo "setup: could not fetch the fonts; the application will use its fallback typeface" >&2
  fi
  rm -rf "$font_tmp"
fi
