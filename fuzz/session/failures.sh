#!/usr/bin/env bash
# How the editing-session target fails on inputs it has never seen: COUNT random inputs of SIZE
# bytes (4,000 by default), made from the seeds FIRST, FIRST + 1, ... (input n is the one
# measure.sh plays as its seed n), each played once by the sanitizer build of the target's replay,
# JOBS at once. Prints each failure as it comes (the seed, the step and command that failed, what
# broke), then the failures counted by kind (the failing check's message without its numbers,
# names and texts; a sanitizer's report; a hang) with the seeds of each. The failing inputs stay
# in FOLDER as seed-<n>, beside what their replay printed (seed-<n>.txt); replay one with
# QV_SESSION_VERBOSE=1 (the environment of fuzz/session/sessions.py) for its recipe.
#
#   bash fuzz/session/failures.sh -s FIRST [-n COUNT] [-j JOBS] [-z SIZE] [-o FOLDER] [-t SECONDS] [REPLAY]
#
# -s  the first seed (required: a seed of measure.sh, 1 to 20, replays what it plays)
# -n  inputs (default 100)
# -j  sessions played at once (default 1; each takes one core)
# -z  bytes of each input (default 4000)
# -o  where the failing inputs go (default build-asan/session-failures/<FIRST>)
# -t  seconds a session may take before it counts as a hang (default 1800)
# REPLAY is build-asan/fuzz/EditSessionFuzzReplay by default (build it first). Exit status 1 when
# any session failed.
set -euo pipefail
cd "$(dirname "$0")/../.."
first=
count=100
jobs=1
size=4000
folder=
hang=1800
while getopts "s:n:j:z:o:t:" option; do
    case $option in
    s) first=$OPTARG ;;
    n) count=$OPTARG ;;
    j) jobs=$OPTARG ;;
    z) size=$OPTARG ;;
    o) folder=$OPTARG ;;
    t) hang=$OPTARG ;;
    *) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
for number in "$first" "$count" "$jobs" "$size" "$hang"; do
    [[ $number =~ ^[0-9]+$ && $number -gt 0 ]] || { echo "failures.sh: -s, -n, -j, -z and -t take positive whole numbers (-s is required)" >&2; exit 2; }
done
replay=${1:-build-asan/fuzz/EditSessionFuzzReplay}
[[ -x $replay ]] || { echo "no replay program at $replay: build it first" >&2; exit 1; }
folder=${folder:-build-asan/session-failures/$first}
exec python3 fuzz/session/sessions.py failures "$replay" "$first" "$count" "$size" "$jobs" "$folder" "$hang"
