#!/usr/bin/env python3
"""How many writes by other programs kavrel-format -i loses (not part of CI).

For SECONDS (default 60), kavrel-format -i runs again and again over a folder of PureBasic files
while three kinds of writer work on files of their own:
  append  opens a file by name, appends one line, closes it (a logger, a generator);
  held    keeps its descriptor open for HOLD_MS (default 2) between two lines it appends;
  save    writes a whole new text to a temporary and renames it over the file (an editor's save).
At the end every line an appender wrote must be in its file, and every file that was saved must
end with the text of its last save (formatted or not); meanwhile a saved file is watched for the
text of an older save taking its place. Prints what was written and what was lost.

  scripts/measure-in-place-writes.py [SECONDS] [FORMATTER]
"""
import os
import random
import subprocess
import sys
import tempfile
import threading
import time

seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 60.0
formatter = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "build", "host", "formatter", "kavrel-format")
hold = float(os.environ.get("HOLD_MS", "2")) / 1000.0
files_per_kind = 8

# Messy enough that every pass has something to rewrite: each rewrite is a chance to lose a write.
body = "".join(f"Procedure P{i} ( a ,b )  \nx = a+b\nEndProcedure\n" for i in range(300))

folder = tempfile.mkdtemp(prefix="kavrel-writes.")
kinds = {kind: [os.path.join(folder, f"{kind}{i}.pb") for i in range(files_per_kind)]
         for kind in ("append", "held", "save")}
for paths in kinds.values():
    for path in paths:
        with open(path, "w") as f:
            f.write(body)

stop = threading.Event()
written = {"append": [], "held": []}
last_save = {}
saves = 0
lock = threading.Lock()


def appender(kind, index):
    n = 0
    rng = random.Random(index)
    while not stop.is_set():
        path = rng.choice(kinds[kind])
        token = f"{kind}{index}x{n}"
        n += 1
        with open(path, "a") as f:
            f.write(f"Debug \"{token}\"\n")
            if kind == "held":
                f.flush()
                time.sleep(hold)
                token2 = token + "b"
                f.write(f"Debug \"{token2}\"\n")
        with lock:
            written[kind].append((path, token))
            if kind == "held":
                written[kind].append((path, token2))
        time.sleep(rng.uniform(0, 0.002))


def saver(index):
    global saves
    n = 0
    rng = random.Random(100 + index)
    while not stop.is_set():
        path = rng.choice(kinds["save"])
        marker = f"save{index}x{n}"
        n += 1
        temporary = f"{path}.save{index}~"
        with open(temporary, "w") as f:
            f.write(body + f"Debug \"{marker}\"\n")
        with lock:
            os.rename(temporary, path)
            last_save[path] = marker
            saves += 1
        time.sleep(rng.uniform(0, 0.005))


# A save the formatter overwrote shows as a file whose text is not its last save's. Saves and
# this look take the lock, so nothing but the formatter changes a saved file in between.
overwrites = set()


def save_checker():
    while not stop.is_set():
        with lock:
            for path, marker in last_save.items():
                try:
                    text = open(path).read()
                except OSError:
                    continue
                if f"\"{marker}\"" not in text:
                    overwrites.add((path, marker))
        time.sleep(0.0005)


threads = [threading.Thread(target=appender, args=("append", i)) for i in range(3)]
threads += [threading.Thread(target=save_checker)]
threads += [threading.Thread(target=appender, args=("held", 10 + i)) for i in range(2)]
threads += [threading.Thread(target=saver, args=(i,)) for i in range(2)]
for t in threads:
    t.start()
runs = refused = 0
deadline = time.time() + seconds
while time.time() < deadline:
    paths = [p for ps in kinds.values() for p in ps]
    result = subprocess.run([formatter, "-i", "--no-editorconfig", *paths],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    runs += 1
    refused += result.stderr.count("changed while it was being formatted")
stop.set()
for t in threads:
    t.join()

lost = {}
for kind in ("append", "held"):
    contents = {p: open(p).read() for p in kinds[kind]}
    lost[kind] = sum(1 for path, token in written[kind] if f"\"{token}\"" not in contents[path])
overwritten = sum(1 for path, marker in last_save.items()
                  if f"\"{marker}\"" not in open(path).read())
print(f"{runs} runs of kavrel-format -i in {seconds:.0f} s; {refused} rewrites left alone "
      "because the file changed")
for kind in ("append", "held"):
    total = len(written[kind])
    share = 100.0 * lost[kind] / total if total else 0.0
    print(f"{kind:7} {total:7d} lines written, {lost[kind]:5d} lost ({share:.2f} %)")
print(f"save    {saves:7d} saves, {len(overwrites):5d} seen overwritten by an older text, "
      f"{overwritten} files not ending with their last save")
subprocess.run(["rm", "-rf", folder])
