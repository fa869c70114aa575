#!/usr/bin/env bash
# How fast the editing-session target plays: 20 random inputs of 4,000 bytes, made from fixed
# seeds so that every run plays the same sessions, each played once by the sanitizer build of the
# target's replay. Prints each session's processor time (user + system, the programs it runs
# included), the commands it played, the median time and how many sessions a minute of one core
# plays. The inputs, their replay and its report are those of fuzz/session/sessions.py, which
# failures.sh shares.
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
exec python3 fuzz/session/sessions.py measure "$replay" "$count" "$size"
