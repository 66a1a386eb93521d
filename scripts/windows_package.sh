#!/usr/bin/env bash
# The Windows program and its two packages, in build/windows/:
#   vantorel-<version>-win64.zip    the program, README and licence, portable where unzipped
#   vantorel-<version>-setup.exe    an installer (Program Files, Start menu, uninstaller)
# It builds Qt, GnuTLS and nettle for Windows first when that has not been done
# (scripts/windows_qt.sh, scripts/windows_gnutls.sh), then the `windows` preset, then packs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

qt=$(bash scripts/windows_qt.sh | tail -n 1)
gnutls=$(bash scripts/windows_gnutls.sh | tail -n 1)
cmake --preset windows -DVANTOREL_QT_WINDOWS="$qt" -DVANTOREL_GNUTLS_WINDOWS="$gnutls" >/dev/null
cmake --build --preset windows

out=build/windows
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
name=vantorel-$version
stage=$out/package/$name
rm -rf "$out/package"
mkdir -p "$stage"
x86_64-w64-mingw32-strip -o "$stage/vantorel.exe" "$out/src/vantorel.exe"
# The documents as Windows' own editors show them: lines ended by CR LF.
sed 's/$/\r/' README.md >"$stage/README.txt"
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"

# Nothing but Windows' own DLLs beside it.
imports=$(x86_64-w64-mingw32-objdump -p "$stage/vantorel.exe" | sed -n 's/^\tDLL Name: //p' | sort -u)
for dll in $imports; do
  case ${dll,,} in
  kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | shell32.dll | ole32.dll | oleaut32.dll | \
    comdlg32.dll | imm32.dll | winmm.dll | ws2_32.dll | iphlpapi.dll | dwmapi.dll | uxtheme.dll | \
    version.dll | shlwapi.dll | netapi32.dll | userenv.dll | uiautomationcore.dll | \
    setupapi.dll | wtsapi32.dll | authz.dll | msvcrt.dll | api-ms-win-*.dll | mpr.dll | \
    d3d9.dll | d3d11.dll | dxgi.dll | dwrite.dll | d2d1.dll | secur32.dll | crypt32.dll | avrt.dll | \
    ncrypt.dll | \
    ntdll.dll | rpcrt4.dll | bcrypt.dll | cfgmgr32.dll | combase.dll | shcore.dll) ;;
  *)
    echo "windows_package: vantorel.exe needs $dll, which Windows does not have" >&2
    exit 1
    ;;
  esac
done

zip_file=$out/$name-win64.zip
rm -f "$zip_file"
(cd "$out/package" && zip -q -X -r "../$(basename "$zip_file")" "$name")

setup=$out/$name-setup.exe
makensis -V2 -DVERSION="$version" -DEXE="$PWD/$stage/vantorel.exe" -DDOCS="$PWD/$stage" \
  -DICON="$PWD/$out/src/skins/vantorel.ico" -DOUT="$PWD/$setup" packaging/windows/vantorel.nsi

size() { du -h "$1" | cut -f1; }
echo "windows_package: $stage/vantorel.exe ($(size "$stage/vantorel.exe"); imports $(echo $imports | tr ' ' ','))"
echo "windows_package: $zip_file ($(size "$zip_file"))"
echo "windows_package: $setup ($(size "$setup"))"
