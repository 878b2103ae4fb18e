"""Waiting for a command to begin writing its file, in one place.

A command that writes a file first makes and removes a probe of the file's
name (a temporary there for an instant), and later writes the file under a
temporary name of its own. The file is begun when a temporary is still
there at a second look."""

import os
import time


def begun_temporary(folder, process, prefix="", tries=1200, step=0.05):
    """The name of the temporary in `folder` (its name starting with `prefix`)
    that `process` is writing, once one is seen on two looks `step` seconds
    apart; None when the process ends first or `tries` looks pass."""
    seen = set()
    for _ in range(tries):
        now = {n for n in os.listdir(folder) if n.startswith(prefix) and n.endswith(".tmp")}
        lasting = sorted(now & seen)
        if lasting:
            return lasting[0]
        if process.poll() is not None:
            return None
        seen = now
        time.sleep(step)
    return None
