#!/usr/bin/env python3
"""Snakemake's --cluster-status for Slurm: prints running, success or
failed for the job id it is given, from `scontrol show job` (which knows
jobs that ended in the last few minutes, MinJobAge), falling back to
`sacct` where accounting is kept.  Works without slurmdbd, unlike the
status checks that need sacct."""

import re
import subprocess
import sys

RUNNING = {"PENDING", "RUNNING", "CONFIGURING", "COMPLETING", "SUSPENDED", "REQUEUED",
           "RESIZING", "SIGNALING", "STAGE_OUT", "STOPPED", "RESV_DEL_HOLD", "REQUEUE_FED",
           "REQUEUE_HOLD", "SPECIAL_EXIT"}


def state(job):
    r = subprocess.run(["scontrol", "show", "job", job], capture_output=True, text=True)
    m = re.search(r"JobState=(\S+)", r.stdout)
    if m:
        return m.group(1)
    r = subprocess.run(["sacct", "-X", "-n", "-P", "-j", job, "-o", "State"],
                       capture_output=True, text=True)
    lines = r.stdout.split()
    return lines[0].split()[0] if r.returncode == 0 and lines else None


def main():
    job = sys.argv[1].split(";")[0]
    s = state(job)
    if s is None:
        # Neither knows the job (yet, or any more): keep waiting for its
        # end marker rather than call it failed.
        print("running")
    elif s == "COMPLETED":
        print("success")
    elif s in RUNNING:
        print("running")
    else:
        print("failed")


if __name__ == "__main__":
    main()
