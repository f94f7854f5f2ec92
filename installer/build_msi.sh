#!/usr/bin/env bash
# Builds the ORVI Windows Installer package with Debian's wixl.
#
#   build_msi.sh --version 1.0.0 --arch x86|x64 --bin DIR --out FILE.msi
#
# DIR holds ORVIPrintService.exe, ORVIDetectService.exe and InstallChecks.dll
# (signed or not: they go into the package as they are). The build and
# scripts/package.sh call this, and so do the Wine checks for the packages
# of other versions they need.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

version= arch= bin= out=
while [ $# -gt 0 ]; do
  case "$1" in
    --version) version=$2; shift 2 ;;
    --arch) arch=$2; shift 2 ;;
    --bin) bin=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) echo "build_msi.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -n "$version" ] && [ -n "$bin" ] && [ -n "$out" ] || { echo "usage: build_msi.sh --version V --arch x86|x64 --bin DIR --out FILE.msi" >&2; exit 2; }
case "$arch" in x86|x64) ;; *) echo "build_msi.sh: --arch is x86 or x64" >&2; exit 2 ;; esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# wixl takes only relative Source paths: everything goes into one folder.
cp "$here/ORVI.wxs" "$work/"
for f in ORVIPrintService.exe ORVIDetectService.exe InstallChecks.dll; do
  cp "$bin/$f" "$work/" || { echo "build_msi.sh: $bin/$f is missing" >&2; exit 1; }
done

# wixl drops what it cannot build with only a CRITICAL line, and attributes
# it does not know with a warning, and still exits 0.
if ! (cd "$work" && wixl -a "$arch" -D Version="$version" -D Arch="$arch" -o package.msi ORVI.wxs) \
    2>"$work/wixl.log" || grep -qiE 'critical|warning|unimplemented|unhandled' "$work/wixl.log"; then
  cat "$work/wixl.log" >&2
  echo "build_msi.sh: wixl failed" >&2
  exit 1
fi

# Public properties an administrator sets on the command line reach the
# part of the installation that runs with the installer's rights only when
# they are listed here; wixl lets no package add to the list itself.
secure=$(msiinfo export "$work/package.msi" Property | tr -d '\r' |
  awk -F'\t' '$1 == "SecureCustomProperties" {print $2}')
secure="${secure:+$secure;}ALLOWEDORIGINS;DRIVERNAME;PRINTERNAME;PRINTERPORT;REMOVEDATA"
msibuild "$work/package.msi" -q "UPDATE \`Property\` SET \`Value\`='$secure' WHERE \`Property\`='SecureCustomProperties'"

# Another build of the same version (it has a product code of its own)
# replaces the installed one instead of installing beside it: the upgrade
# row includes its highest version (WiX's AllowSameVersionUpgrades, which
# wixl ignores). An older version is still refused.
# Attributes is part of the table's key, which SQL cannot update: the table
# goes out and back in.
msiinfo export "$work/package.msi" Upgrade |
  awk -F'\t' -v OFS='\t' 'NR > 3 && $7 ~ /^WIX_UPGRADE_DETECTED\r?$/ {$5 = 513} {print}' >"$work/Upgrade.idt"
msibuild "$work/package.msi" -i "$work/Upgrade.idt"

mkdir -p "$(dirname "$out")"
mv "$work/package.msi" "$out"
