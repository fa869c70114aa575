#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each given target (default:
# all of fuzz/*Fuzz.cpp) for the given time on a scratch copy of its seeds, then prints the
# executions, findings and input lengths (median and largest of the corpus it ended with, and
# libFuzzer's length limit) per target. EditSessionFuzz plays inputs of up to 4,000 bytes, from
# long random seeds made beside its own, each once. Findings are left in
# build-fuzz/run/<Target>/findings/; keep each as fuzz/crashes/<Target>-<short-name> once its
# cause is mended (fuzz/README.md).
#
#   bash scripts/fuzz.sh [-t SECONDS] [-j JOBS] [-b BUILD_JOBS] [-i SECONDS] [Target ...]
#
# -t  seconds per target (default 300)
# -i  seconds one input may take before it counts as a hang (default 10; for EditSessionFuzz 600,
#     as a session of 4,000 bytes under the sanitizers takes about a minute, several on a busy
#     machine)
# -j  targets run at once (default 1; each target uses one core)
# -b  compile jobs of the build (default: the processors, nproc; fewer on a shared machine)
# Exit status 1 when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=300
input_seconds=
jobs=1
build_jobs=$(nproc)
while getopts "t:j:b:i:h" option; do
  case "$option" in
    t) seconds="$OPTARG" ;;
    i) input_seconds="$OPTARG" ;;
    j) jobs="$OPTARG" ;;
    b) build_jobs="$OPTARG" ;;
    *) sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
for number in "$seconds" "$jobs" "$build_jobs" "${input_seconds:-10}"; do
  if ! [[ "$number" =~ ^[0-9]+$ && "$number" -gt 0 ]]; then
    echo "fuzz.sh: -t, -j, -b and -i take positive whole numbers" >&2
    exit 2
  fi
done

targets=("$@")
if ((${#targets[@]} == 0)); then
  for source in fuzz/*Fuzz.cpp; do
    targets+=("$(basename "$source" .cpp)")
  done
fi
for target in "${targets[@]}"; do
  if [ ! -f "fuzz/$target.cpp" ]; then
    echo "fuzz.sh: no target fuzz/$target.cpp" >&2
    exit 2
  fi
  if [ ! -d "fuzz/corpus/$target" ]; then
    echo "fuzz.sh: $target has no seeds in fuzz/corpus/$target" >&2
    exit 2
  fi
done

# clang with its sanitizer and fuzzer runtimes, installed when missing.
bash scripts/setup.sh
packages=(clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The program's library comes too: the editing-session target sets its editor up as the program's
# publication does.
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQV_BUILD_FUZZ=ON -DQV_BUILD_GUI=ON > /dev/null
cmake --build build-fuzz -j "$build_jobs" --target "${targets[@]}"

# Leaks that only the process's end leaves behind in system libraries are those of the tests'
# suppression list; every other leak is a finding.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
# The targets are built not to recover from UBSan; the options say the same to a runtime that
# would, and give the report its stack.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

# The sanitizers' reports in a round's output. A report that left no input in findings/ (one
# printed by a process that went on, or by the driver itself) is a finding all the same.
sanitizer_reports() {
  grep -E 'runtime error:|ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer)|WARNING: (AddressSanitizer|LeakSanitizer)' "$1" || true
}

# Removes from DIR/corpus every input whose bytes a finding in DIR/findings holds (its name ends
# in the SHA-1 of its bytes); prints what it removed.
drop_findings_from_corpus() {
  local dir="$1" found sum file
  found=$(find "$dir/findings" -type f ! -name 'slow-unit-*' -printf '%f\n' | sed -n 's/.*-\([0-9a-f]\{40\}\)$/\1/p')
  [ -n "$found" ] || return 0
  while read -r sum file; do
    if grep -qx "$sum" <<< "$found"; then
      echo "fuzz.sh: $file failed; it leaves the corpus for the rounds after" >> "$dir/log.txt"
      rm -f "$file"
    fi
  done < <(find "$dir/corpus" -type f -exec sha1sum {} +)
}

# One target: runs until the time is up. libFuzzer stops at a finding; the run then goes on
# with the time left from the corpus grown so far, at most 10 findings per target.
run_target() {
  local target="$1" dir="build-fuzz/run/$1"
  rm -rf "$dir"
  mkdir -p "$dir/corpus" "$dir/findings"
  cp -R "fuzz/corpus/$target/." "$dir/corpus/"
  local -a options=()
  if [ "$target" = EditSessionFuzz ]; then
    # Sessions as long as a user's: inputs of up to 4,000 bytes (some 1,600 commands), from long
    # random inputs beside the hand-made seeds, made afresh from a fixed seed into the scratch
    # corpus (libFuzzer would otherwise raise its length limit from the longest seed only after
    # long runs without new coverage). Every session leaves more allocations than frees, which
    # the leak check takes for a leak and plays the input again to see: each input is played
    # once (the replay of the tests checks for leaks at the process's end).
    python3 fuzz/session/sessions.py seeds "$dir/corpus" 16 1000 4000 99
    options=(-max_len=4000 -detect_leaks=0)
  fi
  local hang="${input_seconds:-10}"
  [ "$target" = EditSessionFuzz ] && hang="${input_seconds:-600}"
  : > "$dir/log.txt"
  local start=$SECONDS executions=0 round=0 left out
  while left=$((seconds - (SECONDS - start))); ((left > 0)); do
    round=$((round + 1))
    out="$dir/round-$round.txt"
    local before
    before=$(find "$dir/findings" -type f ! -name 'slow-unit-*' | wc -l)
    "build-fuzz/fuzz/$target" "$dir/corpus" "${options[@]}" -max_total_time="$left" -timeout="$hang" -rss_limit_mb=2048 \
      -artifact_prefix="$dir/findings/" -print_final_stats=1 > "$out" 2>&1 || true
    # A finding prints the final statistics twice; the last count is the round's.
    executions=$((executions + $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out" | grep -o '[0-9]*$' | tail -1 || echo 0)))
    cat "$out" >> "$dir/log.txt"
    if [ -n "$(sanitizer_reports "$out")" ] &&
       (($(find "$dir/findings" -type f ! -name 'slow-unit-*' | wc -l) == before)); then
      # No input was kept: the round's whole output stands for the finding.
      cp "$out" "$dir/findings/report-round-$round.txt"
    fi
    rm -f "$out"
    (($(find "$dir/findings" -type f ! -name 'slow-unit-*' | wc -l) >= 10)) && break
    # A finding among the corpus's own inputs (a seed, or an input kept before it failed) would
    # stop every following round at its first replay: it leaves the corpus, once it is kept in
    # findings/ (libFuzzer names a finding by the SHA-1 of its bytes).
    drop_findings_from_corpus "$dir"
  done
  local findings
  findings=$(find "$dir/findings" -type f ! -name 'slow-unit-*' | wc -l)
  printf '%-18s %5ds %12d executions %4d findings\n' "$target" $((SECONDS - start)) "$executions" "$findings" > "$dir/summary.txt"
  # The lengths of the inputs: the corpus it ended with (seeds and inputs found), and the longest
  # input libFuzzer would make by then (its length limit, the last "lim:" of the log).
  local limit
  limit=$(grep -o 'lim: [0-9]*' "$dir/log.txt" | tail -1 | grep -o '[0-9]*$' || true)
  printf '    inputs: %s; length limit %s\n' "$(python3 fuzz/session/sessions.py lengths "$dir/corpus")" \
    "${limit:-not reached}" >> "$dir/summary.txt"
  find "$dir/findings" -type f ! -name 'slow-unit-*' | sort | sed 's/^/    /' >> "$dir/summary.txt"
}

running=0
for target in "${targets[@]}"; do
  echo "fuzz.sh: running $target for ${seconds}s (log: build-fuzz/run/$target/log.txt)"
  run_target "$target" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

status=0
echo
for target in "${targets[@]}"; do
  cat "build-fuzz/run/$target/summary.txt"
  [ -n "$(find "build-fuzz/run/$target/findings" -type f ! -name 'slow-unit-*')" ] && status=1
done
exit $status
