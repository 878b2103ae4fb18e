#!/usr/bin/python3
"""Stands in for dpkg-query, apt-get, sudo, id and npm (linked under those
names) so that the set-up step can be tried without installing anything,
and for cmake, ctest and cpack so that the Makefile's targets can be tried without
building anything. Every call is appended to $FAKE_LOG as a JSON line.

FAKE_DPKG     "name=status ..." the packages dpkg knows (others are unknown)
FAKE_UID      what `id -u` prints
FAKE_SUDO     "ok" for password-less sudo, anything else asks for a password
FAKE_APT_RC   the exit status of `apt-get install` (default 0)
"""

import json
import os
import sys

tool = os.path.basename(sys.argv[0])
args = sys.argv[1:]


def log():
    with open(os.environ["FAKE_LOG"], "a") as f:
        f.write(json.dumps({"tool": tool, "args": args, "cwd": os.getcwd(),
                            "via_sudo": os.environ.get("FAKE_VIA_SUDO") == "1",
                            "frontend": os.environ.get("DEBIAN_FRONTEND")}) + "\n")


def dpkg_query():
    known = dict(e.split("=") for e in os.environ.get("FAKE_DPKG", "").split())
    fmt, names, status = "${binary:Package}\t${db:Status-Abbrev}\n", [], 0
    for a in args:
        if a.startswith(("-f=", "--showformat=")):
            fmt = a.split("=", 1)[1]
        elif not a.startswith("-"):
            names.append(a)
    for name in names:
        if name not in known:
            print(f"dpkg-query: no packages found matching {name}", file=sys.stderr)
            status = 1
            continue
        sys.stdout.write(fmt.replace("${Package}", name)
                         .replace("${db:Status-Status}", known[name]).replace("\\n", "\n"))
    return status


def sudo():
    if args[:1] == ["-n"]:
        del args[0]
    if os.environ.get("FAKE_SUDO") != "ok":
        print("sudo: a password is required", file=sys.stderr)
        return 1
    # Like sudo's env_reset: only the fakes' own settings get through.
    env = {k: v for k, v in os.environ.items() if k == "PATH" or k.startswith(("FAKE_", "APT_"))}
    env["FAKE_VIA_SUDO"] = "1"
    os.execvpe(args[0], args, env)


def apt_get():
    print("Reading package lists...\nSetting up something ...")
    status = int(os.environ.get("FAKE_APT_RC", "0")) if "install" in args else 0
    if status:
        print("E: Unable to locate package", args[-1], file=sys.stderr)
    return status


def npm():
    if args[:1] == ["ci"]:
        os.makedirs("node_modules", exist_ok=True)
        os.utime("node_modules", (0, 0))  # npm keeps no promise about the folder's time
    print("added 1 package in 1s")
    return 0


def uid():
    print(os.environ["FAKE_UID"] if args == ["-u"] else "uid=" + os.environ["FAKE_UID"])
    return 0


def build_tool():
    return 0


log()
sys.exit({"dpkg-query": dpkg_query, "sudo": sudo, "apt-get": apt_get,
          "npm": npm, "id": uid, "cmake": build_tool, "ctest": build_tool,
          "cpack": build_tool}[tool]())
