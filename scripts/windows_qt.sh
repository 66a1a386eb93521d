#!/usr/bin/env bash
# Qt 6 for 64-bit Windows, built once from Debian's own qt6-base source: the same version
# as the host's Qt tools, which the cross-build uses as its host Qt (moc, rcc, uic). Debian
# ships no Qt for mingw-w64, but its source carries everything a static Windows build needs
# (pcre2, zlib, libpng, freetype and harfbuzz in src/3rdparty).
#
# The result is a static, minimal Qt (Core, Gui, Widgets and the Windows platform plugin)
# installed into a cache outside the source tree; a stamp makes a second run a no-op.
#   windows_qt.sh           prints the install prefix on its last line
# Environment: VANTOREL_QT_WINDOWS overrides the prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
here=$PWD

version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
upstream=${version%%+*}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/vantorel
prefix=${VANTOREL_QT_WINDOWS:-$cache/qt-$upstream-mingw-static}
# Static, with the C and C++ run-times linked in, so the program is one file that needs
# only Windows' own DLLs. What the program does not use is left out: it shortens the build
# to about 1000 steps and leaves nothing that would want a library this machine has not
# cross-built. Tablet support needs wintab, which the Debian source removes. Fonts are drawn
# by GDI: Qt 6.4 links its DirectWrite font database only together with Direct2D, which
# mingw-w64 builds poorly, and a DirectWrite without it does not link.
options=(
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake"
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$prefix"
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DBUILD_SHARED_LIBS=OFF
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_static_runtime=ON
  -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_dbus=OFF -DFEATURE_icu=OFF
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_xml=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_testlib=ON -DFEATURE_vulkan=OFF -DFEATURE_zstd=OFF
  -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=OFF -DFEATURE_directwrite=OFF -DFEATURE_jpeg=OFF
  -DFEATURE_system_pcre2=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_sql_sqlite=OFF -DFEATURE_androiddeployqt=OFF
)
# The stamp names the source version and the build's options, so changed options build anew;
# not the checkout's place, so another clone finds the same build.
recipe=$(printf '%s\n' "${options[@]}" | sed "s|$here|.|g" | sha256sum | cut -c1-16)
stamp="$prefix/.vantorel-stamp"
want="$version $recipe"

if [[ -f $stamp && $(cat "$stamp") == "$want" ]]; then
  echo "windows_qt: Qt $version for Windows is ready in $prefix"
  echo "$prefix"
  exit 0
fi

start=$(date +%s)
say() { echo "windows_qt: [$(($(date +%s) - start)) s] $*"; }

work=$cache/qt-$upstream-work
rm -rf "$work"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/src"

# apt learns of the source packages from a private list, made from the machine's own
# entries for binary packages, so the suite and mirror match the host's Qt and nothing of
# the machine's apt set-up changes. apt checks the suite's signed index and each downloaded
# file's checksums against it.
say "fetching the source of qt6-base $version"
sources=$work/apt/sources
mkdir -p "$sources"
for f in /etc/apt/sources.list.d/*.sources; do
  [[ -f $f ]] || continue
  sed -e 's/^Types:.*/Types: deb-src/' "$f" >"$sources/$(basename "$f")"
done
if [[ -f /etc/apt/sources.list ]]; then
  sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$sources/sources.list.list"
fi
apt_opts=(
  -o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$sources"
  -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache"
  -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=" -o "Debug::NoLocking=1"
  -o "APT::Sandbox::User=$(id -un)"
)
apt-get "${apt_opts[@]}" -q update >"$work/apt-update.log" 2>&1 ||
  {
    cat "$work/apt-update.log" >&2
    exit 1
  }
(cd "$work/src" && apt-get "${apt_opts[@]}" -q --download-only source "qt6-base=$version") \
  >"$work/apt-source.log" 2>&1 || {
  cat "$work/apt-source.log" >&2
  exit 1
}

# The .dsc is checked against the Debian developers' keyring, as dpkg-source does, and it
# names the checksums of the tarballs; Debian's patches are not applied wholesale: only
# those that mend the code itself, not its Linux packaging.
say "checking the signature and unpacking"
dsc=$(ls "$work"/src/qt6-base_*.dsc)
dpkg-source --require-valid-signature --skip-patches -x "$dsc" "$work/qtbase" >/dev/null
cd "$work/qtbase"
applied=()
while read -r patch _; do
  [[ -z $patch || $patch == \#* ]] && continue
  case $patch in
  upstream_* | CVE-* | cve-* | *security* | *overflow*)
    patch -p1 -s <"debian/patches/$patch"
    applied+=("$patch")
    ;;
  esac
done <debian/patches/series
say "Debian patches applied: ${applied[*]:-none}"

say "configuring (static, mingw-w64, host Qt from /usr)"
mkdir -p "$work/build"
cd "$work/build"
cmake -S "$work/qtbase" -B . -G Ninja "${options[@]}" \
  >"$work/configure.log" 2>&1 || {
  tail -n 60 "$work/configure.log" >&2
  exit 1
}
say "building (about 1000 steps; 35-40 minutes on two idle cores)"
if ! cmake --build . >"$work/build.log" 2>&1; then
  grep -B2 -A20 'FAILED\|error:' "$work/build.log" | head -n 80 >&2
  exit 1
fi
say "installing into $prefix"
rm -rf "$prefix"
cmake --install . >"$work/install.log" 2>&1
echo "$want" >"$stamp"
# The build tree (over 2 GB) is not needed again.
rm -rf "$work"
say "done: Qt $version for Windows in $prefix ($(du -sh "$prefix" | cut -f1))"
echo "$prefix"
