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
secure="${secure:+$secure;}ALLOWEDORIGINS;DATADIRECTORY;DRIVERNAME;PRINTERNAME;PRINTERPORT;REMOVEDATA"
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

# The tray program may still run after InstallValidate, where the Restart
# Manager closes what holds the package's files; the package ends it then
# (CloseTrayProgram, 1405), before the installed version is removed. wixl
# puts RemoveExistingProducts right after InstallValidate.
msibuild "$work/package.msi" -q "UPDATE \`InstallExecuteSequence\` SET \`Sequence\`=1410 WHERE \`Action\`='RemoveExistingProducts'"

# The closing dialog of an interactive install (wixl builds no dialogs): it
# offers to start the tray program (check box LAUNCHTRAY, on by default).
# Its texts are properties that ChooseUiTexts sets in the user's display
# language. Windows Installer shows it after a successful install or repair.
idt() {  # idt TABLE COLUMNS TYPES KEYS ROW...: a table file for msibuild
  local name=$1 columns=$2 types=$3 keys=$4; shift 4
  { printf '%s\r\n%s\r\n%s\t%s\r\n' "$columns" "$types" "$name" "$keys"; printf '%s\r\n' "$@"; } >"$work/$name.idt"
  msibuild "$work/package.msi" -i "$work/$name.idt"
}
tab=$'\t'
idt TextStyle "TextStyle${tab}FaceName${tab}Size${tab}Color${tab}StyleBits" "s72${tab}s32${tab}i2${tab}I4${tab}I2" TextStyle \
  "OrviText${tab}Tahoma${tab}8${tab}${tab}"
idt Dialog "Dialog${tab}HCentering${tab}VCentering${tab}Width${tab}Height${tab}Attributes${tab}Title${tab}Control_First${tab}Control_Default${tab}Control_Cancel" \
  "s72${tab}i2${tab}i2${tab}i2${tab}i2${tab}I4${tab}L128${tab}s50${tab}S50${tab}S50" Dialog \
  "ExitDialog${tab}50${tab}50${tab}300${tab}115${tab}3${tab}[OrviExitTitle]${tab}StartNow${tab}Finish${tab}Finish"
idt Control "Dialog_${tab}Control${tab}Type${tab}X${tab}Y${tab}Width${tab}Height${tab}Attributes${tab}Property${tab}Text${tab}Control_Next${tab}Help" \
  "s72${tab}s50${tab}s20${tab}i2${tab}i2${tab}i2${tab}i2${tab}I4${tab}S72${tab}L0${tab}S50${tab}L50" "Dialog_${tab}Control" \
  "ExitDialog${tab}Text${tab}Text${tab}15${tab}12${tab}270${tab}40${tab}3${tab}${tab}[OrviExitText]${tab}${tab}" \
  "ExitDialog${tab}StartNow${tab}CheckBox${tab}15${tab}58${tab}270${tab}15${tab}3${tab}LAUNCHTRAY${tab}[OrviStartText]${tab}Finish${tab}" \
  "ExitDialog${tab}Finish${tab}PushButton${tab}219${tab}85${tab}66${tab}17${tab}3${tab}${tab}[OrviFinishText]${tab}StartNow${tab}"
idt CheckBox "Property${tab}Value" "s72${tab}S64" Property "LAUNCHTRAY${tab}1"
idt ControlEvent "Dialog_${tab}Control_${tab}Event${tab}Argument${tab}Condition${tab}Ordering" \
  "s72${tab}s50${tab}s50${tab}s255${tab}S255${tab}I2" "Dialog_${tab}Control_${tab}Event${tab}Argument${tab}Condition" \
  "ExitDialog${tab}Finish${tab}DoAction${tab}StartTrayProgram${tab}LAUNCHTRAY=\"1\"${tab}1" \
  "ExitDialog${tab}Finish${tab}EndDialog${tab}Return${tab}1${tab}2"
msibuild "$work/package.msi" -q "INSERT INTO \`InstallUISequence\` (\`Action\`, \`Condition\`, \`Sequence\`) VALUES ('ExitDialog', 'NOT REMOVE~=\"ALL\"', -1)"

mkdir -p "$(dirname "$out")"
mv "$work/package.msi" "$out"
