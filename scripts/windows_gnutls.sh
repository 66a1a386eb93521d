#!/usr/bin/env bash
# nettle and GnuTLS for 64-bit Windows, built once from Debian's own nettle and gnutls28
# sources, the versions of the host's libgnutls28-dev: Debian ships neither for mingw-w64.
# Static libraries, for linking into the one vantorel.exe; only what a TLS 1.3 client and
# AES-SIV need (no PKCS #11, TPM, IDN, compression, tools or documents). GnuTLS on Windows
# reads Windows' own root and CA stores for the system trust.
#
# Installed into a cache outside the source tree; a stamp makes a second run a no-op.
#   windows_gnutls.sh       prints the install prefix on its last line
# Environment: VANTOREL_GNUTLS_WINDOWS overrides the prefix.
set -euo pipefail
cd "$(dirname "$0")/.."

gnutls_version=$(dpkg-query -W -f='${source:Version}' libgnutls28-dev)
nettle_version=$(dpkg-query -W -f='${source:Version}' nettle-dev)
gnutls_upstream=${gnutls_version%%-*}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/vantorel
prefix=${VANTOREL_GNUTLS_WINDOWS:-$cache/gnutls-$gnutls_upstream-mingw-static}
host=x86_64-w64-mingw32
# The posix-threads compilers, as cmake/mingw-w64-x86_64.cmake: the program links against
# the same run-time.
tools=(CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib)
# Debian's gmp source has no doc/, so its build fails; nettle's own small gmp serves RSA and
# ECDSA checks well enough for a handful of handshakes a day. Debian's patches touch
# configure.ac and Makefile.am, which would ask for autoconf and automake: the shipped
# configure scripts are used as they are.
no_autotools=(AUTOCONF=: AUTOHEADER=: AUTOMAKE=: ACLOCAL=:)
nettle_options=(
  --host=$host --prefix="$prefix" --disable-shared --enable-static --enable-mini-gmp
  --disable-documentation --disable-openssl
)
gnutls_options=(
  --host=$host --prefix="$prefix" --disable-shared --enable-static --with-nettle-mini
  --with-included-libtasn1 --with-included-unistring --without-p11-kit --without-tpm
  --without-tpm2 --without-idn --without-zlib --without-brotli --without-zstd --disable-tools
  --disable-doc --disable-manpages --disable-tests --disable-nls --disable-cxx --disable-guile
  --disable-libdane --disable-full-test-suite --disable-valgrind-tests
)
# Debian's patch that adds gnulib's linked hash list to gl/Makefile.am waits for automake to
# reach gl/Makefile.in: without it the object is missing from the library. It is built by
# make's own rule for it and added.
added_objects=(gl/gl_linkedhash_list)
recipe=$(printf '%s\n' "${tools[@]}" "${nettle_options[@]}" "${gnutls_options[@]}" \
  "${added_objects[@]}" |
  sed "s|$prefix|PREFIX|g" | sha256sum | cut -c1-16)
stamp="$prefix/.vantorel-stamp"
want="nettle $nettle_version gnutls28 $gnutls_version $recipe"

# One build at a time: a second run (another checkout's tests) waits and finds the stamp.
mkdir -p "$cache"
exec 9>"$cache/gnutls.lock"
flock 9
if [[ -f $stamp && $(cat "$stamp") == "$want" ]]; then
  echo "windows_gnutls: GnuTLS $gnutls_version for Windows is ready in $prefix"
  echo "$prefix"
  exit 0
fi

start=$(date +%s)
say() { echo "windows_gnutls: [$(($(date +%s) - start)) s] $*"; }

work=$cache/gnutls-$gnutls_upstream-work
rm -rf "$work"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/src"

# The source packages through apt, from a private list made from the machine's own entries
# (as scripts/windows_qt.sh): apt checks the suite's signed index and each file's checksums.
say "fetching the sources of nettle $nettle_version and gnutls28 $gnutls_version"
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
apt-get "${apt_opts[@]}" -q update >"$work/apt-update.log" 2>&1 || {
  cat "$work/apt-update.log" >&2
  exit 1
}
(cd "$work/src" && apt-get "${apt_opts[@]}" -q --download-only source \
  "nettle=$nettle_version" "gnutls28=$gnutls_version") >"$work/apt-source.log" 2>&1 || {
  cat "$work/apt-source.log" >&2
  exit 1
}

# Each .dsc is checked against the Debian developers' keyring, as dpkg-source does, and names
# the checksums of its tarballs; Debian's patches (security fixes among them) are applied.
say "checking the signatures and unpacking"
dpkg-source --require-valid-signature -x "$(ls "$work"/src/nettle_*.dsc)" "$work/nettle" \
  >"$work/unpack.log" 2>&1
dpkg-source --require-valid-signature -x "$(ls "$work"/src/gnutls28_*.dsc)" "$work/gnutls" \
  >>"$work/unpack.log" 2>&1

jobs=$(nproc)
build() { # name, then configure's arguments
  local name=$1
  shift
  say "configuring $name"
  (cd "$work/$name" && ./configure "${tools[@]}" "$@" >"$work/$name-configure.log" 2>&1) || {
    tail -n 40 "$work/$name-configure.log" >&2
    exit 1
  }
  say "building $name"
  (cd "$work/$name" && make -j"$jobs" "${no_autotools[@]}" >"$work/$name-build.log" 2>&1 &&
    make "${no_autotools[@]}" install >"$work/$name-install.log" 2>&1) || {
    grep -B2 -A20 'Error\|error:' "$work/$name-build.log" "$work/$name-install.log" |
      head -n 80 >&2
    exit 1
  }
}

rm -rf "$prefix"
mkdir -p "$prefix"
# configure's time stamps are older than Debian's patched inputs: make would run the
# autotools; one time stamp for all the outputs keeps the shipped scripts.
now=$(date +%s)
for name in nettle gnutls; do
  find "$work/$name" \( -name configure -o -name Makefile.in -o -name config.h.in \
    -o -name aclocal.m4 \) -exec touch -d "@$now" {} +
done
build nettle "${nettle_options[@]}"
# GnuTLS finds the nettle just built, and nothing of the host's.
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig:$prefix/lib64/pkgconfig" PKG_CONFIG_PATH=
build gnutls "${gnutls_options[@]}"
for object in "${added_objects[@]}"; do
  (cd "$work/gnutls/$(dirname "$object")" && make "${no_autotools[@]}" "$(basename "$object").lo") \
    >>"$work/gnutls-build.log" 2>&1 || {
    tail -n 20 "$work/gnutls-build.log" >&2
    exit 1
  }
  # libtool names the static object in the .lo file.
  built=$(sed -n "s/^non_pic_object='\(.*\)'$/\1/p" "$work/gnutls/$object.lo")
  $host-ar rs "$prefix/lib/libgnutls.a" "$work/gnutls/$(dirname "$object")/$built" 2>/dev/null
done

echo "$want" >"$stamp"
rm -rf "$work"
say "done: nettle $nettle_version and GnuTLS $gnutls_version for Windows in $prefix ($(du -sh "$prefix" | cut -f1))"
echo "$prefix"
