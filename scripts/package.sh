#!/usr/bin/env bash
# Writes the release artifacts into dist/ from the win32 build:
#   ORVI-<version>.msi          the Windows Installer package
#   ORVI-<version>-win32.zip    the two programs, the install guide and the
#                               Group Policy template (PolicyDefinitions/)
#   orvi-print-client-<version>.tgz  the client library for web pages, as npm packs it
#   SIGNATURES                  whether and how the files are signed
#   SHA256SUMS                  the checksums of the four files above
#
#   bash scripts/package.sh [--sign FILE.p12] [--dist DIR]
#
# --sign signs both programs, the installer's custom action DLL and the
# package with Authenticode (Debian's osslsigncode, SHA-256, no timestamp,
# which needs a network) and verifies each signature. The certificate's
# password comes from the environment variable ORVI_SIGN_PASSWORD.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

p12= dist=$root/dist
while [ $# -gt 0 ]; do
  case "$1" in
    --sign) p12=$(realpath "$2"); shift 2 ;;
    --dist) dist=$(realpath -m "$2"); shift 2 ;;
    *) echo "usage: package.sh [--sign FILE.p12] [--dist DIR]" >&2; exit 2 ;;
  esac
done

version=$(sed -n 's/^project(ORVI VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
build=$root/build/win32
programs=("$build/print_service/ORVIPrintService.exe" "$build/detect_service/ORVIDetectService.exe")
binaries=("${programs[@]}" "$build/installer/InstallChecks.dll")
for f in "${binaries[@]}"; do
  [ -f "$f" ] || { echo "package.sh: $f is missing: cmake --preset win32 && cmake --build --preset win32" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
cp "${binaries[@]}" "$work/bin/"

p12_certs() {  # p12_certs OPTIONS: certificates of the .p12 as PEM (older files need -legacy)
  openssl pkcs12 -in "$p12" -nokeys -passin "file:$work/password" "$@" 2>/dev/null ||
    openssl pkcs12 -legacy -in "$p12" -nokeys -passin "file:$work/password" "$@" 2>/dev/null
}
if [ -n "$p12" ]; then
  # The password goes through a private file, never onto a command line.
  (umask 077 && printf '%s' "${ORVI_SIGN_PASSWORD:-}" >"$work/password")
  p12_certs -clcerts -out "$work/signer.pem" ||
    { echo "package.sh: cannot read $p12 (wrong ORVI_SIGN_PASSWORD?)" >&2; exit 1; }
  # A signature verifies against the certificates the .p12 carries, and
  # the machine's trusted roots for a certificate issued by a public CA.
  p12_certs -out "$work/chain.pem"
  [ -f /etc/ssl/certs/ca-certificates.crt ] && cat /etc/ssl/certs/ca-certificates.crt >>"$work/chain.pem"
fi

sign() {  # sign FILE: signs FILE in place and verifies the signature
  osslsigncode sign -pkcs12 "$p12" -readpass "$work/password" -h sha256 -n "ORVI Label Printing" \
    -in "$1" -out "$1.signed" >/dev/null
  mv "$1.signed" "$1"
  osslsigncode verify -CAfile "$work/chain.pem" -in "$1" >/dev/null ||
    { echo "package.sh: the signature of $(basename "$1") does not verify" >&2; exit 1; }
}

if [ -n "$p12" ]; then
  for f in "$work"/bin/*; do sign "$f"; done
fi
msi=ORVI-$version.msi
bash "$root/installer/build_msi.sh" --version "$version" --arch x86 --bin "$work/bin" --out "$work/$msi"
[ -n "$p12" ] && sign "$work/$msi"

# The zip carries the README's install section as the install guide.
mkdir -p "$work/zip"
cp "$work/bin/ORVIPrintService.exe" "$work/bin/ORVIDetectService.exe" "$work/zip/"
awk '/^## Install on Windows/ {on = 1} on && /^## / && !/^## Install on Windows/ {exit} on' \
  "$root/README.md" >"$work/zip/INSTALL.md"
[ -s "$work/zip/INSTALL.md" ] || { echo "package.sh: README.md has no 'Install on Windows' section" >&2; exit 1; }
zip_name=ORVI-$version-win32.zip
# The template in the layout of a PolicyDefinitions folder, as it is copied.
mkdir -p "$work/zip/PolicyDefinitions"
cp -r "$root/installer/policy/ORVI.admx" "$root/installer/policy/en-US" "$root/installer/policy/zh-CN" \
  "$work/zip/PolicyDefinitions/"
(cd "$work/zip" && zip -q -X "$work/$zip_name" ORVIPrintService.exe ORVIDetectService.exe INSTALL.md \
  PolicyDefinitions/ORVI.admx PolicyDefinitions/en-US/ORVI.adml PolicyDefinitions/zh-CN/ORVI.adml)

if [ -n "$p12" ]; then
  signer=$(openssl x509 -in "$work/signer.pem" -noout -subject)
  printf 'Signed (Authenticode, SHA-256, no timestamp) by %s:\n%s with the programs and its custom action DLL inside it,\nand the programs in %s.\n' \
    "${signer#subject=}" "$msi" "$zip_name" >"$work/SIGNATURES"
else
  printf 'Unsigned: %s, %s and the programs in them carry no Authenticode signature.\nTo sign: bash scripts/package.sh --sign FILE.p12, with the password in ORVI_SIGN_PASSWORD.\n' \
    "$msi" "$zip_name" >"$work/SIGNATURES"
fi
# Web developers install the library from this file (npm install FILE.tgz):
# no registry serves it.
library=$(cd "$root/sdk/js" && npm pack --pack-destination "$work" --silent | tail -1)
(cd "$work" && sha256sum "$msi" "$zip_name" "$library" SIGNATURES >SHA256SUMS)

mkdir -p "$dist"
rm -f "$dist"/ORVI-*.msi "$dist"/ORVI-*-win32.zip "$dist"/orvi-print-client-*.tgz "$dist/SIGNATURES" "$dist/SHA256SUMS"
mv "$work/$msi" "$work/$zip_name" "$work/$library" "$work/SIGNATURES" "$work/SHA256SUMS" "$dist/"
echo "package: $dist holds $msi, $zip_name, $library, SIGNATURES and SHA256SUMS; $(cut -d: -f1 <"$dist/SIGNATURES" | head -1 | tr 'A-Z' 'a-z')"
