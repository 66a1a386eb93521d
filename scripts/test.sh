#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice (normal, ASan+UBSan),
# the threaded tests a third time under ThreadSanitizer, the whole program built for Windows
# and run under Wine, the core's tests built for Windows under Wine, and each fuzz target for
# a while.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

jobs=$(nproc)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

# The Windows program (Qt for Windows is built on the first run, about 30 minutes), its zip
# and installer, and the end-to-end stage that runs them under Wine.
windows_stage() {
  bash scripts/windows_package.sh || return 1
  local version
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
  bash tests/e2e/windows_e2e.sh "build/windows/vantorel-$version-win64.zip" \
    "build/windows/vantorel-$version-setup.exe" build/default/tests/ntp_probe \
    build/default/tools/virtual_watch/virtual_watch build/default/src/vantorel \
    build/default/screenshots
}

status=0
for preset in default asan tsan; do
  echo "=== $preset: build"
  cmake --preset "$preset" -DVANTOREL_BUILD_TESTS=ON >/dev/null
  cmake --build --preset "$preset"
  if [[ $preset == default ]]; then
    # Before the look test, whose contact sheet shows the Windows program's captures too.
    echo "=== windows: the program and its packages, under Wine"
    if ! windows_stage; then
      status=1
    fi
  fi
  echo "=== $preset: test"
  if ! ctest --preset "$preset" -j "$jobs"; then
    status=1
  fi
done
echo "=== windows: the core cross-built, its tests under Wine"
if ! bash scripts/windows_tests.sh build/default/tests/ntp_probe; then
  status=1
fi
echo "=== fuzz"
if ! bash scripts/fuzz.sh; then
  status=1
fi
exit $status
