"""The independent programs the tests hold the program against, in one
place. A test that needs one asks for it with require(); where it is missing
the test is skipped with the same words everywhere (the C++ tests say them
too: tests/unit/peers.h), and main() exits 77, which ctest reports as skipped.
The set-up step of `make test` installs every one (scripts/packages), so on
CI (CI=true, which .ci/run sets) a skipped test fails the run instead."""

import os
import shutil
import subprocess
import sys
import unittest

# name: (what it is, its Debian package, how to tell it is there)
PEERS = {
    "pillow": ("Pillow for /usr/bin/python3", "python3-pil",
               lambda: subprocess.run(["/usr/bin/python3", "-c", "import PIL"],
                                      capture_output=True).returncode == 0),
    "netpbm": ("netpbm's pcxtoppm", "netpbm", lambda: shutil.which("pcxtoppm") is not None),
    "imagemagick": ("ImageMagick's /usr/bin/convert", "imagemagick",
                    lambda: b"ImageMagick" in subprocess.run(["/usr/bin/convert", "-version"],
                                                             capture_output=True).stdout
                    if os.path.exists("/usr/bin/convert") else False),
    "xvfb": ("Xvfb", "xvfb", lambda: shutil.which("Xvfb") is not None),
    "xdotool": ("xdotool", "xdotool", lambda: shutil.which("xdotool") is not None),
    "sox": ("sox", "sox", lambda: shutil.which("sox") is not None),
    "flam3": ("flam3-render", "flam3-utils", lambda: shutil.which("flam3-render") is not None),
    "flam3-palette": ("flam3's palette file", "flam3-palette",
                      lambda: os.path.exists("/usr/share/flam3/flam3-palettes.xml")),
    "flam3-animate": ("flam3-animate", "flam3-utils", lambda: shutil.which("flam3-animate") is not None),
    "ffmpeg": ("FFmpeg's ffprobe and ffmpeg", "ffmpeg",
               lambda: shutil.which("ffprobe") is not None and shutil.which("ffmpeg") is not None),
    "lintian": ("Debian's package check lintian", "lintian", lambda: shutil.which("lintian") is not None),
    # The daemons are in /usr/sbin, which a user's PATH may leave out.
    "slurm": ("Slurm's daemons and commands and munge", "slurmctld, slurmd, slurm-client and munge",
              lambda: all(shutil.which(c, path=os.environ.get("PATH", "") + ":/usr/sbin:/sbin") is not None
                          for c in ("munged", "slurmctld", "slurmd", "sbatch", "squeue", "scancel", "scontrol",
                                    "sinfo"))),
}


def on_ci():
    """Whether this is a CI run (CI=true or CI=1), where nothing may be skipped."""
    return os.environ.get("CI", "").lower() in ("true", "1")


def missing(name):
    """The words of the skip when peer `name` is missing, else None."""
    what, package, present = PEERS[name]
    return None if present() else "needs %s (Debian package%s %s)" % (what, "s" if "," in package else "", package)


def require(*names):
    """Skips the calling test (or class, from setUpClass) unless every peer is there."""
    for name in names:
        why = missing(name)
        if why:
            raise unittest.SkipTest(why)


def skip_all(why):
    """Skips the whole file (before any test runs): status 77, or 1 under CI."""
    print("skipped: " + why)
    if on_ci():
        print("CI=true: every peer is installed there, so nothing may be skipped")
        sys.exit(1)
    sys.exit(77)


def main():
    """unittest.main, but the status is 77 when a test was skipped and none
    failed; under CI a skipped test fails the run."""
    program = unittest.main(verbosity=2, exit=False)
    result = program.result
    if not result.wasSuccessful():
        sys.exit(1)
    if result.skipped and on_ci():
        for test, why in result.skipped:
            print("skipped under CI=true: %s: %s" % (test.id(), why))
        sys.exit(1)
    sys.exit(77 if result.skipped else 0)
