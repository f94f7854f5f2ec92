#!/usr/bin/env bash
# Installs everything the builds and tests need on a fresh Debian 12 machine.
# Safe to run again: every step checks before it changes anything.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive

need_update=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  need_update=1
fi

# Source packages for the Windows build (cpp-httplib, cJSON) need deb-src entries.
src_list=/etc/apt/sources.list.d/orvi-deb-src.sources
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  $SUDO tee "$src_list" >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  need_update=1
fi

packages=(
  # native build and tests
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libcjson-dev libstb-dev
  curl python3 python3-numpy python3-pil
  # Windows cross build and resources
  g++-mingw-w64-i686 binutils-mingw-w64-i686 icoutils dpkg-dev
  # 64-bit build for Wine on kernels that run no 32-bit code
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  # Windows runtime and printing
  wine wine32:i386 wine64 cups printer-driver-cups-pdf libcups2:i386 poppler-utils cups-ipp-utils
  xvfb xdotool
  # browser check; the Chinese locale Wine runs in for queue names in code page 936
  chromium fonts-wqy-zenhei locales
  # the Windows Installer package, its signing and the release zip
  wixl msitools osslsigncode zip unzip
  # benchmarks (scripts/bench): the OpenSSL decoder baseline and the HTTP load generator
  libssl-dev wrk
  # carrier-label checks: barcode readers for the printed pages, an encrypted PDF to refuse
  python3-zxing-cpp zbar-tools qpdf
)
# Node.js may come from elsewhere on the machine; Debian's only when absent.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Without a network a download gives up within a minute instead of hanging.
apt_opts=(-o Acquire::http::Timeout=30 -o Acquire::Retries=1)
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${#missing[@]} Debian packages: ${missing[*]}"
  $SUDO apt-get "${apt_opts[@]}" update -q
  need_update=0
  $SUDO apt-get "${apt_opts[@]}" install -y -q --no-install-recommends "${missing[@]}"
fi
if [ "$need_update" -eq 1 ]; then $SUDO apt-get "${apt_opts[@]}" update -q; fi
# A Windows whose ANSI code page is 936 is Wine run in a Chinese locale.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
  grep -qx 'zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
# The browser checks' driver, playwright-core, from npm (no browser download:
# it drives Debian's chromium), and what the carrier-label checks print with
# and make their files with: pdfjs-dist, bwip-js, pdf-lib.
here=$(cd "$(dirname "$0")/.." && pwd)
browser_modules=(playwright-core pdfjs-dist bwip-js pdf-lib)
missing_modules() {  # missing_modules DIR MODULE...: true when one is not installed
  local dir=$1 m; shift
  for m in "$@"; do [ -d "$dir/node_modules/$m" ] || return 0; done
  return 1
}
if missing_modules "$here/tests/browser" "${browser_modules[@]}"; then
  echo "setup: installing ${browser_modules[*]} from npm (tests/browser)"
  # PDF.js runs in chromium here: its optional canvas for Node is not needed.
  (cd "$here/tests/browser" && npm ci --omit=optional --no-audit --no-fund --silent --fetch-timeout=60000 --fetch-retries=1)
fi
# The demo page's PDF.js, served beside it for carrier PDFs.
if missing_modules "$here/demo" pdfjs-dist; then
  echo "setup: installing pdfjs-dist from npm (demo)"
  (cd "$here/demo" && npm ci --omit=optional --no-audit --no-fund --silent --fetch-timeout=60000 --fetch-retries=1)
fi
# The client library's type checker, typescript, from npm.
if [ ! -x "$here/sdk/js/node_modules/.bin/tsc" ]; then
  echo "setup: installing typescript from npm (sdk/js)"
  (cd "$here/sdk/js" && npm ci --no-audit --no-fund --silent --fetch-timeout=60000 --fetch-retries=1)
fi
echo "setup: all packages present"
