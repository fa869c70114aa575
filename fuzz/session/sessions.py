#!/usr/bin/env python3
"""Random sessions of the editing-session target, played once each by its replay program.

The same input for the same seed on every machine: input `seed` of SIZE bytes is
random.Random(seed).randbytes(SIZE). measure.sh times such sessions, failures.sh counts how they
fail, and scripts/fuzz.sh starts a campaign with long ones beside the hand-made seeds.

  sessions.py measure  REPLAY COUNT SIZE
  sessions.py failures REPLAY FIRST COUNT SIZE JOBS FOLDER [HANG_SECONDS]
  sessions.py seeds    FOLDER COUNT SMALLEST LARGEST SEED
  sessions.py lengths  FOLDER
"""
import concurrent.futures
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
import threading


def session_input(seed, size):
    """The input of `size` bytes that `seed` makes."""
    return random.Random(seed).randbytes(size)


def environment(root):
    """The environment the tests give the replay: offscreen, the project's faces, every
    sanitizer report fatal, and the target's summary of the commands it played."""
    env = dict(os.environ)
    env.update({
        "FONTCONFIG_FILE": os.path.join(root, "tests/data/fonts/project-faces.conf"),
        "QT_QPA_PLATFORM": "offscreen",
        "LANG": "C.UTF-8",
        "ASAN_OPTIONS": "detect_leaks=1",
        "UBSAN_OPTIONS": "halt_on_error=1:print_stacktrace=1",
        "LSAN_OPTIONS": f"suppressions={root}/tests/lsan.supp:print_suppressions=0",
        "QV_SESSION_SUMMARY": "1",
    })
    return env


class Played:
    """One session played: its processor time, exit code and what it printed on stderr."""

    def __init__(self, cpu, code, text, hung=False):
        self.cpu, self.code, self.text, self.hung = cpu, code, text, hung
        lines = text.splitlines()
        played = [line.split()[1] for line in lines if line.startswith("session: ")]
        # The target's own report of a failed check: the step, the command and what broke.
        self.fault = next((line for line in lines if line.startswith("editing session fault at step ")), None)
        self.sanitizer = next((line for line in lines if "runtime error:" in line
                               or re.search(r"ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer)",
                                            line)), None)
        self.step, self.command, self.message = "?", "", ""
        if self.fault:
            match = re.match(r"editing session fault at step (-?\d+) \((.*?)\): (.*)$", self.fault)
            if match:
                self.step, self.command, self.message = match.group(1), match.group(2), match.group(3)
            else:
                self.message = self.fault
        # A failed session played the commands before the step that failed.
        self.commands = played[-1] if played else self.step
        self.failed = hung or code != 0

    def kind(self):
        """The class of what failed: the failing check's message without its numbers, names and
        texts, or the sanitizer's report, or a hang or a crash."""
        if self.hung:
            return "hang (no end within the time given)"
        if self.sanitizer:
            return sanitizer_kind(self.sanitizer)
        if self.message:
            return message_kind(self.message)
        if self.code < 0:
            return f"killed by signal {-self.code}"
        return f"exit code {self.code} without a report"

    def broke(self):
        """The lines that tell what broke."""
        lines = self.text.splitlines()
        return [line for line in lines
                if line.startswith("editing session fault") or "ERROR:" in line or "runtime error" in line
                or line.startswith("SUMMARY:")]


def normalised(text):
    text = re.sub(r'"[^"]*"', '"…"', text)
    text = re.sub(r"(/[\w.+-]+)+", "FILE", text)
    text = re.sub(r"\d+", "N", text)
    return text


def message_kind(message):
    # Where in the documents it broke is no part of the kind.
    message = re.sub(r"^(the document|a cell editor's document)(( item \d+)( cell \d+,\d+| note)*)*: ", "",
                     message)
    # What parentheses add (the entries, the sizes) is no part of it either.
    message = re.sub(r" \([^()]*\)", "", message)
    head, _, detail = message.partition(": ")
    head = normalised(head)
    if not detail:
        return head
    detail = normalised(detail)
    for cut in (", ", "; "):
        detail = detail.split(cut)[0]
    return f"{head}: {detail}"[:160]


def sanitizer_kind(line):
    runtime = re.search(r"([\w.+-]+):(\d+):\d+: runtime error: (.*)", line)
    if runtime:
        what = re.sub(r"'[^']*'", "'…'", runtime.group(3))
        what = re.sub(r"-?\d+", "N", what)
        return f"UBSan at {runtime.group(1)}:{runtime.group(2)}: {what.split(', ')[0]}"
    report = re.search(r"ERROR: (\w+): ([\w-]+)", line)
    if report:
        return f"{report.group(1)}: {report.group(2)}"
    return normalised(line.strip())[:160]


def play(replay, path, env, hang_seconds=None, log=None):
    """Plays one input; its processor time is the process's and its children's (pdftotext and
    the other programs it runs)."""
    out = open(log, "w+b") if log else tempfile.TemporaryFile()
    with out:
        process = subprocess.Popen([replay, path], stdout=subprocess.DEVNULL, stderr=out, env=env,
                                   start_new_session=True)
        hung = False
        timer = None
        if hang_seconds:
            def kill():
                nonlocal hung
                hung = True
                try:
                    os.killpg(process.pid, 9)
                except ProcessLookupError:
                    pass
            timer = threading.Timer(hang_seconds, kill)
            timer.start()
        _, status, usage = os.wait4(process.pid, 0)
        if timer:
            timer.cancel()
        process.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        text = out.read().decode("utf-8", "replace")
    return Played(usage.ru_utime + usage.ru_stime, process.returncode, text, hung)


def measure(replay, count, size, root):
    env = environment(root)
    times, failed = [], 0
    with tempfile.TemporaryDirectory() as folder:
        for seed in range(1, count + 1):
            path = os.path.join(folder, f"session-{seed}")
            with open(path, "wb") as f:
                f.write(session_input(seed, size))
            run = play(replay, path, env)
            state = f"  FAILED (exit {run.code})" if run.failed else ""
            times.append(run.cpu)
            print(f"seed {seed:2d}: {run.cpu:7.1f} s  {run.commands:>5} commands{state}", flush=True)
            if run.failed:
                failed += 1
                for line in run.broke():
                    print("   ", line, flush=True)
    median = statistics.median(times)
    print(f"median {median:.1f} s of processor time; {60 / median:.1f} sessions a minute of one core;"
          f" {failed} of {count} failed")
    return 1 if failed else 0


def failures(replay, first, count, size, jobs, folder, root, hang_seconds):
    env = environment(root)
    os.makedirs(folder, exist_ok=True)
    lock = threading.Lock()
    results = {}

    def one(seed):
        path = os.path.join(folder, f"seed-{seed}")
        with open(path, "wb") as f:
            f.write(session_input(seed, size))
        run = play(replay, path, env, hang_seconds, path + ".txt")
        with lock:
            if run.failed:
                print(f"seed {seed}: FAILED at step {run.step} ({run.command or '?'}) after {run.cpu:.1f} s:"
                      f" {run.kind()}", flush=True)
                for line in run.broke()[:3]:
                    print("   ", line[:400], flush=True)
            else:
                print(f"seed {seed}: passed, {run.commands} commands in {run.cpu:.1f} s", flush=True)
                # Only the failing inputs and their reports are kept.
                os.remove(path)
                os.remove(path + ".txt")
            results[seed] = run

    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for future in [pool.submit(one, seed) for seed in range(first, first + count)]:
            future.result()
    kinds = {}
    for seed in sorted(results):
        if results[seed].failed:
            kinds.setdefault(results[seed].kind(), []).append(seed)
    failed = sum(len(seeds) for seeds in kinds.values())
    print(f"\n{failed} of {count} sessions failed (seeds {first} to {first + count - 1}, {size} bytes each)")
    for kind, seeds in sorted(kinds.items(), key=lambda entry: (-len(entry[1]), entry[0])):
        print(f"{len(seeds):4d}  {kind}")
        for seed in seeds:
            run = results[seed]
            print(f"        seed {seed}, step {run.step} ({run.command or '?'}): {run.message or run.broke()[:1]}"[:400])
    if failed:
        print(f"the failing inputs and what the replay printed: {folder}/seed-<n> and seed-<n>.txt")
    return 1 if failed else 0


def seeds(folder, count, smallest, largest, seed):
    """`count` random inputs of `smallest` to `largest` bytes, their lengths and bytes from `seed`."""
    lengths = random.Random(seed)
    for k in range(count):
        size = lengths.randint(smallest, largest)
        with open(os.path.join(folder, f"long-{seed}-{k}"), "wb") as f:
            f.write(session_input(seed * 1000 + k, size))
    return 0


def lengths(folder):
    """The count, median and largest length of the files of a corpus."""
    sizes = [os.path.getsize(os.path.join(folder, name)) for name in os.listdir(folder)
             if os.path.isfile(os.path.join(folder, name))]
    if not sizes:
        print("0 inputs")
    else:
        print(f"{len(sizes)} inputs, median {statistics.median(sizes):.0f} bytes, largest {max(sizes)} bytes")
    return 0


def main(arguments):
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    if not arguments:
        print(__doc__, file=sys.stderr)
        return 2
    what, rest = arguments[0], arguments[1:]
    if what == "measure" and len(rest) == 3:
        return measure(rest[0], int(rest[1]), int(rest[2]), root)
    if what == "failures" and len(rest) in (6, 7):
        hang = int(rest[6]) if len(rest) == 7 and int(rest[6]) > 0 else None
        return failures(rest[0], int(rest[1]), int(rest[2]), int(rest[3]), int(rest[4]), rest[5], root, hang)
    if what == "seeds" and len(rest) == 5:
        return seeds(rest[0], *map(int, rest[1:]))
    if what == "lengths" and len(rest) == 1:
        return lengths(rest[0])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
