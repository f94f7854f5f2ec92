#!/usr/bin/env bash
# scripts/package.sh --sign with a throwaway code-signing certificate made
# here by openssl: both programs (in the zip and inside the package) and
# the package verify against it; a copy changed by one byte does not; a
# wrong password signs nothing.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/install_lib.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=ORVI Test Signing" \
  -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
  -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -passout pass:throwaway -out "$work/sign.p12"

ORVI_SIGN_PASSWORD=throwaway bash "$ROOT/scripts/package.sh" --sign "$work/sign.p12" --dist "$work/dist" >"$work/package.log" 2>&1
check "package.sh signs with the certificate" test $? -eq 0 -a -f "$work/dist/ORVI-$VERSION.msi"
check "SIGNATURES names the signer" grep -q '^Signed .*CN *= *ORVI Test Signing' "$work/dist/SIGNATURES"
check "SHA256SUMS matches the signed files" bash -c 'cd "$1" && sha256sum --quiet -c SHA256SUMS' _ "$work/dist"

verifies() { osslsigncode verify -CAfile "$work/cert.pem" -in "$1" >/dev/null 2>&1; }
unzip -q "$work/dist/ORVI-$VERSION-win32.zip" -d "$work/zip"
mkdir -p "$work/msi" && (cd "$work/msi" && msiextract "$work/dist/ORVI-$VERSION.msi" >/dev/null)
check "the package verifies" verifies "$work/dist/ORVI-$VERSION.msi"
for exe in ORVIPrintService.exe ORVIDetectService.exe; do
  check "$exe in the zip verifies" verifies "$work/zip/$exe"
  inside=$(find "$work/msi" -name "$exe" | head -1)
  check "$exe inside the package verifies" verifies "$inside"
done

# One byte changed in the middle of each file, outside its signature.
tamper() {  # tamper FILE COPY
  cp "$1" "$2"
  local at=$(($(stat -c %s "$2") / 2))
  printf "$(printf '\\%03o' $((($(od -An -tu1 -j "$at" -N1 "$2") + 1) % 256)))" |
    dd of="$2" bs=1 seek="$at" conv=notrunc status=none
}
tamper "$work/zip/ORVIPrintService.exe" "$work/tampered.exe"
check "a changed copy of a program fails verification" bash -c '! osslsigncode verify -CAfile "$1" -in "$2" >/dev/null 2>&1' _ "$work/cert.pem" "$work/tampered.exe"
tamper "$work/dist/ORVI-$VERSION.msi" "$work/tampered.msi"
check "a changed copy of the package fails verification" bash -c '! osslsigncode verify -CAfile "$1" -in "$2" >/dev/null 2>&1' _ "$work/cert.pem" "$work/tampered.msi"

ORVI_SIGN_PASSWORD=wrong bash "$ROOT/scripts/package.sh" --sign "$work/sign.p12" --dist "$work/wrong" >"$work/wrong.log" 2>&1
check "a wrong password fails and writes nothing" test $? -ne 0 -a ! -e "$work/wrong/ORVI-$VERSION.msi"
finish
