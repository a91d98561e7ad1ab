#!/usr/bin/env python3
"""SIGINT and SIGTERM stop a long scan and a long batch at their next check: exit status 130 and
143, one line on standard error saying so, and no output file, whole or half-written, left in
their folder.
    stop_signals_test.py VELMORA_CLI MAKE_COHORT WORK_DIR"""
import os
import random
import shutil
import signal
import subprocess
import sys
import time

cli, make_cohort, work = (os.path.abspath(a) for a in sys.argv[1:4])
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
os.chdir(work)

SETTLE_SECONDS = 1.5  # the scan is at work by then, and far from its end
PROMPT_SECONDS = 5    # from the signal to the exit: one EM step or interval trial per thread

# 16 loci, 200 founder haplotypes and 8 % unknown codes: a whole scan takes some 20 s of CPU, and
# each of the batch's genotypes a second or more.
subprocess.run([make_cohort, "--seed", "5", "--loci", "16", "--subjects", "4000", "--haplotypes", "200",
                "--unknown-rate", "0.08", "--out", "cohort.txt"], check=True, stdout=subprocess.DEVNULL)
with open("control.txt", "wb") as control:
    control.write(b"# phenotype\tdata file\testimates file\r\nlong\tcohort.txt\testimates.txt\r\n")
random.seed(5)
with open("sheet.tsv", "w") as sheet:
    sheet.write("\t".join(["sample_id"] + [f"SNP{k}" for k in range(1, 17)]) + "\n")
    for n in range(1, 41):
        sheet.write("\t".join([f"P{n}"] + [str(random.choice((0, 1, 1, 2, 3))) for _ in range(16)]) + "\n")
commands = {
    "scan": ["scan", "--data", "cohort.txt", "--model", "all", "--min-frequency", "0.001", "--jobs", "2",
             "--out", "scan.tsv", "--texts", "scan.txt"],
    "batch": ["batch", "--control", "control.txt", "--phenotype", "long", "--samples", "sheet.tsv", "--jobs", "2",
              "--out", "batch.tsv", "--texts-dir", "texts"],
}
inputs = set(os.listdir("."))
failures = []
for command, args in commands.items():
    for sig, status in ((signal.SIGINT, 130), (signal.SIGTERM, 143)):
        run = subprocess.Popen([cli] + args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        time.sleep(SETTLE_SECONDS)
        if run.poll() is not None:
            sys.exit(f"{command} ended (status {run.returncode}) before {sig.name}: make the cohort larger")
        sent = time.monotonic()
        run.send_signal(sig)
        try:
            _, err = run.communicate(timeout=PROMPT_SECONDS)
        except subprocess.TimeoutExpired:
            run.kill()
            sys.exit(f"{command}, {sig.name}: went on for {PROMPT_SECONDS} s")
        took = time.monotonic() - sent
        left = sorted(set(os.listdir(".")) - inputs)
        said = f"velmora-cli: stopped by {sig.name} "
        if run.returncode != status:
            failures.append(f"{command}, {sig.name}: exit status {run.returncode}, not {status}")
        if not err.startswith(said) or err.count("\n") != 1:
            failures.append(f"{command}, {sig.name}: standard error {err!r}, not one line starting {said!r}")
        if left:
            failures.append(f"{command}, {sig.name}: left {left}")
        print(f"{command}, {sig.name}: exit {run.returncode} {took:.2f} s after the signal")
if failures:
    sys.exit("\n".join(failures))
