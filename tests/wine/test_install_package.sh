#!/usr/bin/env bash
# The release artifacts as files, on every machine (also where Wine cannot
# run 32-bit programs and the lifecycle installs a 64-bit package): dist/
# and its checksums, both programs' version resources, and the 32-bit
# package's tables as msiinfo reads them, since wixl drops or changes what
# it does not support without failing.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/install_lib.sh"

dist=$ROOT/dist
msi=$dist/ORVI-$VERSION.msi
zip=$dist/ORVI-$VERSION-win32.zip
[ -f "$msi" ] || { echo "FAIL - $msi is missing (bash scripts/package.sh)"; exit 1; }

# --- dist/
check "SHA256SUMS covers the package, the zip, the client library and SIGNATURES" \
  bash -c 'cd "$1" && sha256sum --quiet -c SHA256SUMS && [ "$(wc -l <SHA256SUMS)" -eq 4 ]' _ "$dist"
check "the client library's tarball is the version's" test -f "$dist/orvi-print-client-$VERSION.tgz"
check_eq "the zip holds the two programs, the install guide and the policy template" \
  "INSTALL.md ORVIDetectService.exe ORVIPrintService.exe PolicyDefinitions/ORVI.admx PolicyDefinitions/en-US/ORVI.adml PolicyDefinitions/zh-CN/ORVI.adml" \
  "$(unzip -Z1 "$zip" | sort | tr '\n' ' ' | sed 's/ $//')"
check "the template in the zip is the repository's" \
  bash -c 'unzip -p "$1" PolicyDefinitions/ORVI.admx | cmp -s - "$2"' _ "$zip" "$ROOT/installer/policy/ORVI.admx"
check "the install guide is the README's section with the msiexec lines" \
  bash -c 'unzip -p "$1" INSTALL.md | head -1 | grep -qx "## Install on Windows" && unzip -p "$1" INSTALL.md | grep -q "msiexec /x"' _ "$zip"
check "SIGNATURES says the files are unsigned" grep -q '^Unsigned' "$dist/SIGNATURES"
check "an unsigned package carries no signature" bash -c '! osslsigncode verify -in "$1" >/dev/null 2>&1' _ "$msi"

# --- Both programs' version resources, from the files in the zip.
tmp=$(mktemp -d)
unzip -q "$zip" -d "$tmp"
# One version resource per language; Windows shows the one of the user's
# display language, English where it has none.
declare -A description=(
  [ORVIPrintService.exe:2052]="ORVI打印服务" [ORVIPrintService.exe:1033]="ORVI Print Service"
  [ORVIDetectService.exe:2052]="ORVI USB 标签打印机检测服务"
  [ORVIDetectService.exe:1033]="ORVI USB label printer detection service")
declare -A product=([2052]="ORVI 标签打印" [1033]="ORVI Label Printing")
declare -A translation=([2052]="0804:04B0" [1033]="0409:04B0")
for exe in ORVIPrintService.exe ORVIDetectService.exe; do
  check_eq "$exe: a version resource in Chinese (PRC) and one in English (United States)" "1033 2052" \
    "$(wrestool -l "$tmp/$exe" | sed -n 's/.*--type=16 --name=1 --language=\([0-9]*\).*/\1/p' | sort | tr '\n' ' ' | sed 's/ $//')"
  for language in 2052 1033; do
    info=$(/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/version_info.py" "$tmp/$exe" "$language")
    field() { sed -n "s/^$1=//p" <<<"$info"; }
    check_eq "$exe ($language): FILEVERSION" "$VERSION.0" "$(field Fixed)"
    check_eq "$exe ($language): FileVersion and ProductVersion" "$VERSION $VERSION" "$(field FileVersion) $(field ProductVersion)"
    check_eq "$exe ($language): UTF-16 strings of the language" "${translation[$language]}" "$(field Translation)"
    check_eq "$exe ($language): FileDescription and ProductName" "${description[$exe:$language]}|${product[$language]}" \
      "$(field FileDescription)|$(field ProductName)"
    check_eq "$exe ($language): OriginalFilename" "$exe" "$(field OriginalFilename)"
    check "$exe ($language): CompanyName, LegalCopyright" test -n "$(field CompanyName)" -a -n "$(field LegalCopyright)"
  done
done
rm -rf "$tmp"

# --- The package's tables.
table() { msiinfo export "$msi" "$1" | tr -d '\r' | tail -n +4; }
row() { table "$1" | awk -F'\t' -v k="$2" '$1 == k'; }
field_of() { row "$1" "$2" | cut -f"$3"; }

check "32-bit package (summary template Intel)" grep -q 'Template: Intel;' <<<"$(msiinfo suminfo "$msi")"
check_eq "ProductVersion" "$VERSION" "$(field_of Property ProductVersion 2)"
check_eq "the fixed UpgradeCode" "{D5881424-46A7-4340-80F8-E0DC4E0B9A73}" "$(field_of Property UpgradeCode 2)"
check_eq "per machine (ALLUSERS)" 1 "$(field_of Property ALLUSERS 2)"
check_eq "the administrator's properties are secure" "ALLOWEDORIGINS DATADIRECTORY DRIVERNAME PRINTERNAME PRINTERPORT REMOVEDATA" \
  "$(field_of Property SecureCustomProperties 2 | tr ';' '\n' | grep -vx 'WIX_.*' | sort | tr '\n' ' ' | sed 's/ $//')"
check_eq "programs in ProgramFilesFolder\\ORVI" "INSTALLDIR ProgramFilesFolder ORVI" "$(row Directory INSTALLDIR | tr '\t' ' ')"
check_eq "both programs are installed there" "PrintService DetectService INSTALLDIR INSTALLDIR" \
  "$(field_of File PrintServiceExe 2) $(field_of File DetectServiceExe 2) $(field_of Component PrintService 3) $(field_of Component DetectService 3)"
# Attribute 256 marks a 64-bit component, whose registry values would land
# in the view the 32-bit programs do not read.
check_eq "no component is 64-bit" "" \
  "$(table Component | while IFS=$'\t' read -r name _ _ attributes _; do ((attributes & 256)) && echo "$name"; done)"
# Components of the same GUID in two packages are counted as one by Windows
# Installer; the 64-bit package (built here from the same programs, since
# wixl does not look into them) installs elsewhere, so it has its own.
x64_msi=$(mktemp -d)/x64.msi
bash "$ROOT/installer/build_msi.sh" --version "$VERSION" --arch x64 --bin "$ROOT/build/win32/installer/bin" --out "$x64_msi"
check_eq "the 64-bit package shares no component GUID with the 32-bit one" "" \
  "$(comm -12 <(table Component | cut -f2 | sort) <(msiinfo export "$x64_msi" Component | tr -d '\r' | tail -n +4 | cut -f2 | sort))"
check_eq "both packages have the same components" "$(table Component | cut -f1 | sort)" \
  "$(msiinfo export "$x64_msi" Component | tr -d '\r' | tail -n +4 | cut -f1 | sort)"
rm -rf "$(dirname "$x64_msi")"
check_eq "the data directory is created" "DATADIR CommonAppDataFolder ORVI / DataDirectory" \
  "$(row Directory DATADIR | tr '\t' ' ') / $(field_of CreateFolder DATADIR 2)"
check_eq "and the detection service's log folder in it" "LOGSDIR DATADIR Logs / LogsDirectory" \
  "$(row Directory LOGSDIR | tr '\t' ' ') / $(field_of CreateFolder LOGSDIR 2)"
check_eq "the service: own process, automatic, normal errors, LocalSystem" \
  "USB Printer Service ORVI|USB Printer Service ORVI|16|2|1||DetectService" \
  "$(row ServiceInstall DetectService | awk -F'\t' -v OFS='|' '{print $2, $3, $4, $5, $6, $10, $12}')"
check "the service has a description" test -n "$(field_of ServiceInstall DetectService 13)"
# 163: started on install, stopped on install and uninstall, removed on uninstall.
check_eq "the service's control: events, waited for" "USB Printer Service ORVI|163|1" \
  "$(row ServiceControl DetectService | awk -F'\t' -v OFS='|' '{print $2, $3, $5}')"
registry=$(table Registry | awk -F'\t' -v OFS='|' '{print $2, $3, $4, $5, $6}' | sort)
check_eq "registry rows, all under HKLM" "$(sort <<'ROWS'
2|SOFTWARE\USB Printer Service ORVI|PrinterName|[PRINTERNAME]|InstallValues
2|SOFTWARE\USB Printer Service ORVI|DriverName|[DRIVERNAME]|InstallValues
2|SOFTWARE\USB Printer Service ORVI|PrinterPort|[PRINTERPORT]|InstallValues
2|Software\ORVI|Data Directory|[DATADIRECTORY]|DataDirectory
2|Software\ORVI|Allowed Origins|[ALLOWEDORIGINS]|DataDirectory
2|Software\Microsoft\Windows\CurrentVersion\Run|ORVIPrintService|"[#PrintServiceExe]"|PrintService
ROWS
)" "$registry"
check "a downgrade is refused with a message" grep -q $'^NOT WIX_DOWNGRADE_DETECTED\tA newer version' <<<"$(table LaunchCondition)"
check_eq "another build of the same version upgrades (maximum version included)" 513 \
  "$(table Upgrade | awk -F'\t' '$7 == "WIX_UPGRADE_DETECTED" {print $5}')"
sequence() { table InstallExecuteSequence | awk -F'\t' -v a="$1" '$1 == a {print $3}'; }
check "the values are settled after AppSearch and checked before anything changes" \
  test "$(sequence AppSearch)" -lt "$(sequence PrinterNameFound)" -a "$(sequence AllowedOriginsFound)" -lt "$(sequence CheckInstallValues)" \
  -a "$(sequence CheckInstallValues)" -lt "$(sequence InstallValidate)"
check "the tray program's sessions are recorded before anything closes it" \
  test "$(sequence RecordTraySessions)" -lt "$(sequence InstallValidate)" -a "$(sequence TrayRestartData)" -lt "$(sequence InstallValidate)"
check "what the Restart Manager did not close is ended before the old version goes and files change" \
  test "$(sequence InstallValidate)" -lt "$(sequence CloseTrayProgram)" -a "$(sequence CloseTrayProgram)" -lt "$(sequence RemoveExistingProducts)" \
  -a "$(sequence RemoveExistingProducts)" -lt "$(sequence InstallInitialize)"
# 3137: a DLL entry, deferred, without impersonation (as LocalSystem), its result
# ignored; 2099: a property set (wixl adds the no-impersonation bit to every action).
action() { table CustomAction | awk -F'\t' -v OFS='|' -v a="$1" '$1 == a {print $2, $3, $4}'; }
condition() { table InstallExecuteSequence | awk -F'\t' -v a="$1" '$1 == a {print $2}'; }
check_eq "the tray program is started in its sessions after the services, as LocalSystem" \
  "3137|InstallChecks|StartTrayInSessions|TraySessions AND NOT REMOVE~=\"ALL\"" \
  "$(action StartTrayInSessions)|$(condition StartTrayInSessions)"
check "  once the files and services are in place" test "$(sequence StartTrayInSessions)" -gt "$(sequence StartServices)" \
  -a "$(sequence StartTrayInSessions)" -lt "$(sequence InstallFinalize)"
check_eq "the detection service's recovery is set when it is installed, not at a repair" \
  "3137|InstallChecks|SetServiceRecovery|NOT Installed AND NOT REMOVE~=\"ALL\"|USB Printer Service ORVI" \
  "$(action SetServiceRecovery)|$(condition SetServiceRecovery)|$(action ServiceRecoveryData | cut -d'|' -f3)"
check "  after InstallServices" test "$(sequence SetServiceRecovery)" -gt "$(sequence InstallServices)"
check "the data directory's folder follows DATADIRECTORY, settled before CostFinalize" \
  test "$(action DataDirectoryPlace)" == "2099|DATADIR|[DATADIRECTORY]" -a "$(sequence DataDirectoryPlace)" -lt "$(sequence CostFinalize)"
check "settings files go only at an uninstall asked to remove them" \
  grep -qx $'RemoveQueueSettings\tREMOVE~="ALL" AND REMOVEDATA="1" AND NOT UPGRADINGPRODUCTCODE\t3550' <<<"$(table InstallExecuteSequence)"
check_eq "an interactive install closes with the dialog" $'ExitDialog\tNOT REMOVE~="ALL"\t-1' \
  "$(table InstallUISequence | awk -F'\t' -v OFS='\t' '$1 == "ExitDialog"')"
check_eq "  which offers to start the tray program, checked by default" \
  "StartNow CheckBox LAUNCHTRAY|LAUNCHTRAY 1|LAUNCHTRAY 1|Finish DoAction StartTrayProgram LAUNCHTRAY=\"1\"" \
  "$(table Control | awk -F'\t' '$2 == "StartNow" {print $2, $3, $9}')|$(row CheckBox LAUNCHTRAY | tr '\t' ' ')|$(row Property LAUNCHTRAY | tr '\t' ' ')|$(table ControlEvent | awk -F'\t' '$3 == "DoAction" {print $2, $3, $4, $5}')"
finish
