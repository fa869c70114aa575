#!/usr/bin/env bash
# How fast the editing-session target plays: 20 random inputs of 4,000 bytes, made from fixed
# seeds so that every run plays the same sessions, each played once by the sanitizer build of the
# target's replay. Prints each session's processor time (user + system, the programs it runs
# included), the commands it played, the median time and how many sessions a minute of one core
# plays.
#
#   bash fuzz/session/measure.sh [-n COUNT] [-s SIZE] [REPLAY]
#
# REPLAY is build-asan/fuzz/EditSessionFuzzReplay by default (build it first); the libFuzzer
# build (build-fuzz/fuzz/EditSessionFuzz) plays a file given to it in the same way.
set -euo pipefail
cd "$(dirname "$0")/../.."
count=20
size=4000
while getopts "n:s:" option; do
    case $option in
    n) count=$OPTARG ;;
    s) size=$OPTARG ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
replay=${1:-build-asan/fuzz/EditSessionFuzzReplay}
[[ -x $replay ]] || { echo "no replay program at $replay: build it first" >&2; exit 1; }
root=$PWD
export FONTCONFIG_FILE=$root/tests/data/fonts/project-faces.conf QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 \
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0 QV_SESSION_SUMMARY=1
python3 - "$replay" "$count" "$size" <<'PY'
import os, random, resource, statistics, subprocess, sys, tempfile

replay, count, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
times, failed = [], 0
with tempfile.TemporaryDirectory() as folder:
    for seed in range(1, count + 1):
        path = os.path.join(folder, f"session-{seed}")
        with open(path, "wb") as f:
            f.write(random.Random(seed).randbytes(size))
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        run = subprocess.run([replay, path], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        text = run.stderr.decode("utf-8", "replace")
        played = [line.split()[1] for line in text.splitlines() if line.startswith("session: ")]
        # A failed session played the commands before the step that failed.
        broke = [line for line in text.splitlines()
                 if "editing session fault" in line or "ERROR:" in line or "runtime error" in line]
        steps = [line.split("at step ")[1].split()[0] for line in broke if "at step " in line]
        commands = played[-1] if played else steps[0] if steps else "?"
        state = "" if run.returncode == 0 else f"  FAILED (exit {run.returncode})"
        times.append(cpu)
        print(f"seed {seed:2d}: {cpu:7.1f} s  {commands:>5} commands{state}", flush=True)
        if run.returncode != 0:
            failed += 1
            for line in broke:
                print("   ", line, flush=True)
median = statistics.median(times)
print(f"median {median:.1f} s of processor time; {60 / median:.1f} sessions a minute of one core;"
      f" {failed} of {count} failed")
sys.exit(1 if failed else 0)
PY
