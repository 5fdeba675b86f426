#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Set-up, build and test of Quillmere.
# Usage: ./quillmere.sh demo [OPTIONS] | test | build | bench | fuzz [MINUTES] | screenshot | view-screenshot | cpu [SECONDS] | setup
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
JOBS=$(nproc)
SAN_DIR="$ROOT/build-san"
TSAN_DIR="$ROOT/build-tsan"
CORPUS="$ROOT/../shared/corpus"

PACKAGES=(build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
          googletest libgtest-dev libgmock-dev libbenchmark-dev
          libgif-dev libstb-dev libpng-dev jq
          qt6-base-dev qt6-qpa-plugins qt6-declarative-dev qml6-module-qtquick
          qml6-module-qtquick-window qml6-module-qttest qml6-module-qtqml-workerscript
          fonts-dejavu-extra fonts-wqy-zenhei xvfb xauth x11-utils)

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

# The release build in build/, warnings as errors: what the tests, the demo and the benchmarks run.
build_release() { build "$ROOT/build" -DQM_WERROR=ON "$@"; }

build_san() {
  build "$SAN_DIR" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DQM_WERROR=ON -DQM_SANITIZE=ON -DQM_FUZZ=ON -DQM_BENCH=OFF
}

# Only the suites of the load, the deferred decode and the worker pool, which run threads.
build_tsan() {
  cmake -S "$ROOT" -B "$TSAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DQM_WERROR=ON -DQM_TSAN=ON -DQM_BENCH=OFF -DQM_TOOLS=OFF >/dev/null &&
    cmake --build "$TSAN_DIR" -j "$JOBS" --target qm_movie_tests qm_control_tests qm_platform_tests
}

# run_under_xvfb COMMAND...: on a virtual X display of its own, 1024x768 in 24 bits.
run_under_xvfb() {
  xvfb-run -a -s "-screen 0 1024x768x24" "$@"
}

# Keeps a build's messages but not its progress lines.
drop_progress() { sed -u '/^\[[0-9]*\/[0-9]*\] /d'; }

corpus_present() { [ -f "$CORPUS/MANIFEST.tsv" ]; }

corpus_warning() {
  echo "!!!"
  echo "!!! WARNING: no GIF corpus at ../shared/corpus: the corpus tests skip themselves and the"
  echo "!!! fuzzers start from the repository's own seeds only."
  echo "!!!"
}

# ---- Test suites

# run_suites LABEL DIR [env...]: runs ctest in DIR with each GoogleTest program writing a JSON
# report and every test's whole output kept in DIR/test-output.xml, then sets PASSED FAILED
# SKIPPED and CORPUS_SKIPS (the tests that skipped themselves for want of the corpus). Returns
# ctest's status.
run_suites() {
  local label=$1 dir=$2; shift 2
  local reports="$dir/test-reports" output="$dir/test-output.xml" rc=0
  rm -rf "$reports"; mkdir -p "$reports"
  env "$@" GTEST_OUTPUT="json:$reports/" \
    ctest --test-dir "$dir" --output-on-failure -j "$JOBS" --output-junit "$output" \
      --test-output-size-passed 100000000 --test-output-size-failed 100000000 \
    | tee "$dir/ctest.log" || rc=$?
  local total
  read -r total FAILED SKIPPED < <(jq -rs '[ (map(.tests) | add // 0),
      (map(.failures + .errors) | add // 0),
      ([ .[].testsuites[].testsuite[] | select(.result == "SKIPPED") ] | length) ] | @tsv' \
      "$reports"/*.json 2>/dev/null || echo "0 0 0")
  PASSED=$((total - FAILED - SKIPPED))
  # A suite that failed without a failing test in its report (it died first, or the leak check
  # at exit failed) counts as one failure more.
  local failed_suites reporting_failure
  failed_suites=$(sed -n 's/.*, \([0-9]*\) tests* failed out of.*/\1/p' "$dir/ctest.log" | tail -n 1)
  reporting_failure=$(jq -s 'map(select(.failures + .errors > 0)) | length' "$reports"/*.json 2>/dev/null || echo 0)
  [ "${failed_suites:-0}" -gt "$reporting_failure" ] && FAILED=$((FAILED + failed_suites - reporting_failure))
  [ "$rc" -ne 0 ] && [ "$FAILED" -eq 0 ] && FAILED=1
  CORPUS_SKIPS=$(awk '/\[ RUN      \]/ { sub(/.*\[ RUN      \] /, ""); test = $1; nocorpus = 0 }
                      /no corpus at/ { nocorpus = 1 }
                      /\[  SKIPPED \]/ && nocorpus { print test; nocorpus = 0 }' "$output" | sort -u)
  echo "-- $label tests: $PASSED passed, $FAILED failed, $SKIPPED skipped"
  return "$rc"
}

# add_suites LABEL: adds the counts of the last run_suites to test_all's totals and LABEL with
# them to its summary, leaving the summary's line open.
add_suites() {
  passed=$((passed + PASSED)) failed=$((failed + FAILED)) skipped=$((skipped + SKIPPED))
  corpus_skips+="$CORPUS_SKIPS"$'\n'
  summary+="$1 $PASSED passed, $FAILED failed, $SKIPPED skipped"
}

# stage_failed LINE: counts a stage of test_all that failed or could not run as one failure, and
# adds LINE to its summary.
stage_failed() {
  failed=$((failed + 1))
  summary+="$1"$'\n'
}

# ---- Fuzzing

fuzz_targets() {
  local f
  for f in "$SAN_DIR"/fuzz/*_fuzz; do basename "$f" _fuzz; done
}

# The corpus folders of a target: its working folder first (libFuzzer adds what it finds there),
# then the seeds our code makes, then the public corpus for the targets that read GIF streams.
fuzz_corpora() {
  local target=$1
  mkdir -p "$SAN_DIR/fuzz-corpus/$target"
  echo "$SAN_DIR/fuzz-corpus/$target"
  echo "$SAN_DIR/fuzz-seeds/$target"
  case $target in
    gif_parser|picture|load)
      corpus_present && find "$CORPUS" -mindepth 1 -maxdepth 1 -type d ! -name _refs | sort ;;
  esac
  return 0
}

make_seeds() {
  rm -rf "$SAN_DIR/fuzz-seeds"
  local corpus=()
  corpus_present && corpus=("$CORPUS")
  "$SAN_DIR/fuzz/qm_fuzz_seeds" "$SAN_DIR/fuzz-seeds" "${corpus[@]}"
  mkdir -p "$SAN_DIR/fuzz-artifacts" "$SAN_DIR/fuzz-logs"
}

FUZZ_OPTIONS=(-max_len=65536 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1)

# fuzz_summary TARGET LOG STATUS: one line of what a run did, from libFuzzer's final statistics
# and closing status line (a plain run's "#N DONE cov: ...", a campaign's "#N: cov: ...
# oom/timeout/crash: O/T/C time: Ss").
fuzz_summary() {
  local target=$1 log=$2 rc=$3
  local last runs rate cov saved verdict
  last=$(grep -E '^#[0-9]+:?[[:space:]].*cov: ' "$log" | tail -n 1 || true)
  if grep -q 'oom/timeout/crash' <<<"$last"; then  # a campaign: its workers' runs over its time
    local seconds
    runs=$(sed -E 's/^#([0-9]+).*/\1/' <<<"$last")
    seconds=$(grep -oE ' time: [0-9]+' <<<"$last" | grep -oE '[0-9]+$')
    rate=$(( runs / (seconds > 0 ? seconds : 1) ))
  else
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  fi
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+' <<<"$last" || echo "no coverage")
  saved=$(grep -c 'Test unit written to' "$log" || true)
  if grep -q 'oom/timeout/crash' <<<"$last"; then
    verdict="oom/timeout/crash $(grep -oE 'crash: [0-9/]+' <<<"$last" | sed 's/crash: //')"
  elif [ "$rc" -eq 0 ] && [ "$saved" -eq 0 ]; then
    verdict="no crash"
  else
    verdict="FAILED (status $rc, $saved inputs saved; see ${log#"$ROOT"/})"
  fi
  printf 'fuzz %-13s %s runs, %s exec/s, %s; %s\n' "$target:" "${runs:-0}" "${rate:-0}" "$cov" "$verdict"
}

# run_fuzzers SECONDS [WORKERS]: every target at once for SECONDS, each on its own core, or
# with WORKERS a campaign: that many workers in all (fork mode, going on past failures), each
# target an equal share and the remainder to the whole-control target, the slowest. Prints one
# line per target and sets FUZZ_OK, FUZZ_FAILED and FUZZ_LINES.
run_fuzzers() {
  local seconds=$1 workers=${2:-}
  local targets pids=() target i log_prefix=""
  mapfile -t targets < <(fuzz_targets)
  local share=$(( ${workers:-0} / ${#targets[@]} )) extra=$(( ${workers:-0} % ${#targets[@]} ))
  [ "$share" -lt 1 ] && share=1 extra=0
  [ -n "$workers" ] && log_prefix=campaign-
  for target in "${targets[@]}"; do
    local corpora options=()
    mapfile -t corpora < <(fuzz_corpora "$target")
    if [ -n "$workers" ]; then
      local forks=$share
      [ "$target" = load ] && forks=$((share + extra))
      options=(-fork="$forks" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
    fi
    "$SAN_DIR/fuzz/${target}_fuzz" "${FUZZ_OPTIONS[@]}" -max_total_time="$seconds" "${options[@]}" \
      -artifact_prefix="$SAN_DIR/fuzz-artifacts/$target-" "${corpora[@]}" \
      >"$SAN_DIR/fuzz-logs/$log_prefix$target.log" 2>&1 &
    pids+=($!)
  done
  FUZZ_OK=0 FUZZ_FAILED=0 FUZZ_LINES=""
  for i in "${!targets[@]}"; do
    local rc=0 line
    wait "${pids[$i]}" || rc=$?
    line=$(fuzz_summary "${targets[$i]}" "$SAN_DIR/fuzz-logs/$log_prefix${targets[$i]}.log" "$rc")
    echo "$line"
    FUZZ_LINES+="$line"$'\n'
    if [[ $line == *"; no crash" || $line == *"; oom/timeout/crash 0/0/0" ]]; then
      FUZZ_OK=$((FUZZ_OK + 1))
    else
      FUZZ_FAILED=$((FUZZ_FAILED + 1))
    fi
  done
}

campaign() {
  local minutes=$1 workers=${QM_FUZZ_JOBS:-$JOBS}
  echo "== Fuzz campaign: every target for $minutes min on $workers workers; inputs that fail go" \
       "to build-san/fuzz-artifacts/, logs to build-san/fuzz-logs/"
  run_fuzzers $((minutes * 60)) "$workers"
  echo "Inputs saved: $(find "$SAN_DIR/fuzz-artifacts" -type f | wc -l) files in build-san/fuzz-artifacts/"
  [ "$FUZZ_FAILED" -eq 0 ]
}

# ---- The test command

test_all() {
  local passed=0 failed=0 skipped=0 corpus_skips="" summary=""
  corpus_present || corpus_warning

  echo "== [1/5] Release build (build/, warnings as errors)"
  if build_release | drop_progress; then
    echo "== [2/5] Release tests"
    run_suites release "$ROOT/build" || true
    add_suites "release build:    "
    summary+=$'\n'
  else
    stage_failed "release build:     FAILED to build"
  fi

  echo "== [3/5] AddressSanitizer + UndefinedBehaviorSanitizer build (build-san/) and tests"
  if build_san | drop_progress; then
    local san_rc=0
    run_suites sanitizer "$SAN_DIR" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 || san_rc=$?
    add_suites "sanitizer build:  "
    summary+="; "
    local findings
    findings=$(grep -cE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$SAN_DIR/test-output.xml" || true)
    if [ "$findings" -gt 0 ]; then summary+="ASan/UBSan: $findings reports"$'\n'
    elif [ "$san_rc" -ne 0 ]; then summary+="no ASan/UBSan report"$'\n'
    else summary+="ASan+UBSan clean"$'\n'; fi

    local seconds=${QM_FUZZ_SECONDS:-60}
    echo "== [4/5] Fuzz: every target at once for $seconds s (logs in build-san/fuzz-logs/)"
    if make_seeds; then
      run_fuzzers "$seconds"
      passed=$((passed + FUZZ_OK)) failed=$((failed + FUZZ_FAILED))
      summary+="$FUZZ_LINES"
    else
      stage_failed "fuzz: the seed maker failed; no fuzzing"
    fi
  else
    stage_failed "sanitizer build:   FAILED to build; no fuzzing"
  fi

  echo "== [5/5] ThreadSanitizer build (build-tsan/): the load and deferred-decode tests, with decoding threads"
  if build_tsan | drop_progress; then
    if TSAN_OPTIONS=halt_on_error=1 "$TSAN_DIR/qm_movie_tests" --gtest_brief=1 --gtest_filter='FrameBuilder*' &&
       TSAN_OPTIONS=halt_on_error=1 "$TSAN_DIR/qm_platform_tests" --gtest_brief=1 --gtest_filter='ParallelJobs*' &&
       TSAN_OPTIONS=halt_on_error=1 "$TSAN_DIR/qm_control_tests" --gtest_brief=1 \
         --gtest_filter='LoadPipeline*:MemoryBudget*:RemoteLoading*'; then
      passed=$((passed + 1))
      summary+="thread sanitizer:  load and deferred-decode tests clean"$'\n'
    else
      stage_failed "thread sanitizer:  FAILED (see above)"
    fi
  else
    stage_failed "thread sanitizer:  FAILED to build"
  fi

  echo "== Summary (fuzz targets count one test each)"
  printf '%s' "$summary"
  if ! corpus_present; then
    corpus_warning
    echo "Skipped for want of the corpus (with the number of builds that skipped it):"
    printf '%s\n' "$corpus_skips" | sed '/^$/d' | sort | uniq -c | sed 's/^ */  /'
  fi
  echo "verdict: $passed passed, $failed failed, $skipped skipped"
  [ "$failed" -eq 0 ]
}

case "${1:-}" in
  setup)
    setup ;;
  build)
    setup; build_release ;;
  demo)
    setup; build_release | drop_progress
    shift; exec "$ROOT/build/quillmere-demo" "$@" ;;
  screenshot)
    setup; build_release | drop_progress
    mkdir -p "$ROOT/docs"
    run_under_xvfb "$ROOT/build/quillmere-demo" --screenshot "$ROOT/docs/screenshot.png" --after 3000
    echo "wrote docs/screenshot.png" ;;
  view-screenshot)
    setup; build_release | drop_progress
    mkdir -p "$ROOT/docs" "$ROOT/build/view-samples"
    "$ROOT/build/tools/quillmere-samples" "$ROOT/build/view-samples"
    run_under_xvfb "$ROOT/build/quillmere-view" "$ROOT/build/view-samples/beetle.gif" --frame 3 \
      --screenshot "$ROOT/docs/viewer.png"
    echo "wrote docs/viewer.png" ;;
  cpu)
    setup; build_release | drop_progress
    run_under_xvfb "$ROOT/build/quillmere-demo" --open-form2 --cpu-report "${2:-10}" ;;
  test)
    setup; test_all ;;
  fuzz)
    setup; build_san; make_seeds; campaign "${2:-30}" ;;
  bench)
    setup; build_release -DCMAKE_BUILD_TYPE=Release
    for b in "$ROOT"/build/bench/*_bench; do "$b"; done ;;
  *)
    echo "usage: $0 demo [OPTIONS] | test | build | bench | fuzz [MINUTES] | screenshot | view-screenshot | cpu [SECONDS] | setup" >&2; exit 2 ;;
esac
