#!/usr/bin/env python3
"""SIGINT and SIGTERM stop a long scan at its next check: exit status 130 and 143, one line on
standard error saying so, and no output file, whole or half-written, left in its folder.
    stop_signals_test.py VELMORA_CLI MAKE_COHORT WORK_DIR"""
import os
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

# 16 loci, 200 founder haplotypes and 8 % unknown codes: a whole scan takes some 20 s of CPU.
subprocess.run([make_cohort, "--seed", "5", "--loci", "16", "--subjects", "4000", "--haplotypes", "200",
                "--unknown-rate", "0.08", "--out", "cohort.txt"], check=True, stdout=subprocess.DEVNULL)
inputs = set(os.listdir("."))
failures = []
for sig, status in ((signal.SIGINT, 130), (signal.SIGTERM, 143)):
    scan = subprocess.Popen([cli, "scan", "--data", "cohort.txt", "--model", "all", "--min-frequency", "0.001",
                             "--jobs", "2", "--out", "scan.tsv", "--texts", "scan.txt"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    time.sleep(SETTLE_SECONDS)
    if scan.poll() is not None:
        sys.exit(f"the scan ended (status {scan.returncode}) before {sig.name}: make the cohort larger")
    sent = time.monotonic()
    scan.send_signal(sig)
    try:
        _, err = scan.communicate(timeout=PROMPT_SECONDS)
    except subprocess.TimeoutExpired:
        scan.kill()
        sys.exit(f"{sig.name}: the scan went on for {PROMPT_SECONDS} s")
    took = time.monotonic() - sent
    left = sorted(set(os.listdir(".")) - inputs)
    said = f"velmora-cli: stopped by {sig.name} "
    if scan.returncode != status:
        failures.append(f"{sig.name}: exit status {scan.returncode}, not {status}")
    if not err.startswith(said) or err.count("\n") != 1:
        failures.append(f"{sig.name}: standard error {err!r}, not one line starting {said!r}")
    if left:
        failures.append(f"{sig.name}: left {left}")
    print(f"{sig.name}: exit {scan.returncode} {took:.2f} s after the signal")
if failures:
    sys.exit("\n".join(failures))
