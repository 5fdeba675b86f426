#!/usr/bin/env bash
# Set-up, build and test of Quillmere. Usage: ./quillmere.sh demo | test | build | bench | setup
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
JOBS=$(nproc)

PACKAGES=(build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
          googletest libgtest-dev libgmock-dev libbenchmark-dev
          libgif-dev libstb-dev libpng-dev
          qt6-base-dev qt6-qpa-plugins fonts-wqy-zenhei xvfb xauth)

setup() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

# build DIR [cmake options...]
build() {
  local dir=$1; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}

samples() {
  build "$ROOT/build" -DQM_WERROR=ON
  "$ROOT/build/tools/quillmere-samples" "$ROOT/build/samples"
}

case "${1:-}" in
  setup)
    setup ;;
  build)
    setup; build "$ROOT/build" -DQM_WERROR=ON ;;
  demo)
    setup; samples
    for gif in "$ROOT"/build/samples/*.gif; do "$ROOT/build/tools/quillmere-info" "$gif"; echo; done ;;
  test)
    setup
    echo "== Release build and tests"
    build "$ROOT/build" -DQM_WERROR=ON
    ctest --test-dir "$ROOT/build" --output-on-failure -j "$JOBS"
    echo "== AddressSanitizer + UndefinedBehaviorSanitizer build and tests, fuzz target"
    build "$ROOT/build-san" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DQM_WERROR=ON -DQM_SANITIZE=ON -DQM_FUZZ=ON -DQM_BENCH=OFF
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir "$ROOT/build-san" --output-on-failure -j "$JOBS"
    echo "== Bounded fuzz run (${QM_FUZZ_SECONDS:-60} s)"
    mkdir -p "$ROOT/build-san/fuzz-corpus"
    for f in "$ROOT"/build-san/fuzz/*_fuzz; do
      "$f" -max_total_time="${QM_FUZZ_SECONDS:-60}" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
        "$ROOT/build-san/fuzz-corpus" $(ls -d "$ROOT/../shared/corpus" 2>/dev/null) 2>&1 | tail -n 3
    done ;;
  bench)
    setup; build "$ROOT/build" -DQM_WERROR=ON -DCMAKE_BUILD_TYPE=Release
    for b in "$ROOT"/build/bench/*_bench; do "$b"; done ;;
  *)
    echo "usage: $0 demo | test | build | bench | setup" >&2; exit 2 ;;
esac
