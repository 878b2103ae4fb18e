"""A private Slurm on this host for the tests, from Debian's packages: a
munge daemon with a key of its own, slurmctld and slurmd (one node with the
CPUs this process may use), their state, spool, logs and sockets all in one
temporary folder, their ports chosen free, and nothing of the system's
touched. The daemons run in the foreground as children of the test, are
stopped by their PIDs however the test ends, and get SIGTERM from the
kernel if the test itself is killed.

    with LocalSlurm(folder) as slurm:
        job = slurm.submit(["--array=0-3", "script.sh"], cwd=work)
        slurm.wait_for_end(job)

Slurm runs its jobs as their users; a private one needs root for that
(SlurmUser=root). Where it cannot start, why_not() says why, in the words of
a missing peer."""

import ctypes
import os
import re
import signal
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import peers  # noqa: E402

# Where Debian puts the daemons, which a user's PATH may leave out.
SEARCH_PATH = os.pathsep.join([os.environ.get("PATH", ""), "/usr/sbin", "/sbin"])

# The states a job (or a task of an array) is over in.
ENDED = {"COMPLETED", "CANCELLED", "FAILED", "TIMEOUT", "NODE_FAIL", "PREEMPTED", "OUT_OF_MEMORY", "BOOT_FAIL",
         "DEADLINE"}


def why_not():
    """Why a private Slurm cannot run here, or None."""
    missing = peers.missing("slurm")
    if missing:
        return missing
    if os.geteuid() != 0:
        return ("needs root: the private Slurm's slurmd runs each job as its user (SlurmUser=root), "
                "and this test runs as uid %d" % os.geteuid())
    return None


def free_ports(n):
    """n TCP ports nothing listens on right now (the kernel's pick)."""
    sockets = [socket.socket() for _ in range(n)]
    try:
        for s in sockets:
            s.bind(("", 0))
        return [s.getsockname()[1] for s in sockets]
    finally:
        for s in sockets:
            s.close()


def _die_with_parent():
    # PR_SET_PDEATHSIG: the daemon gets SIGTERM when the test is gone.
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)


def memory_mb():
    with open("/proc/meminfo") as f:
        kib = int(re.search(r"MemTotal:\s+(\d+)", f.read()).group(1))
    return max(1, kib // 1024 - 512)


class SlurmError(AssertionError):
    pass


class LocalSlurm:
    def __init__(self, folder, cpus=None, start_timeout=60):
        self.folder = folder
        self.cpus = cpus or len(os.sched_getaffinity(0))
        self.host = socket.gethostname().split(".")[0]
        self.start_timeout = start_timeout
        self.conf = os.path.join(folder, "slurm.conf")
        self.processes = {}
        self.env = dict(os.environ, SLURM_CONF=self.conf, PATH=SEARCH_PATH)

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    # --- the daemons ---

    def start(self):
        d = self.folder
        for sub in ("munge", "state", "spool", "logs"):
            os.makedirs(os.path.join(d, sub), exist_ok=True)
        key = os.path.join(d, "munge", "munge.key")
        with open(key, "wb") as f:
            f.write(os.urandom(1024))
        os.chmod(key, 0o600)
        self.socket = os.path.join(d, "munge", "socket")
        self._spawn("munged", ["munged", "--foreground", "--force", "--key-file=" + key, "--socket=" + self.socket,
                               "--pid-file=" + os.path.join(d, "munge", "pid"),
                               "--log-file=" + os.path.join(d, "logs", "munged.log"),
                               "--seed-file=" + os.path.join(d, "munge", "seed")])
        self._wait(lambda: os.path.exists(self.socket), "munged to make its socket", "munged")
        # Ports picked free can be taken by another process before the
        # daemons bind them: then they end at once, and others are tried.
        for attempt in range(3):
            self._write_conf(*free_ports(2))
            self._spawn("slurmctld", ["slurmctld", "-D"])
            self._spawn("slurmd", ["slurmd", "-D"])
            try:
                self._wait(self._idle, "the node to be idle in sinfo", "slurmctld", "slurmd")
                return
            except SlurmError:
                if attempt == 2 or all(self.processes[n].poll() is None for n in ("slurmctld", "slurmd")):
                    raise
                for name in ("slurmd", "slurmctld"):
                    self._end(name)

    def _write_conf(self, controller_port, node_port):
        d = self.folder
        lines = [
            "ClusterName=private",
            "SlurmctldHost=" + self.host,
            "SlurmUser=root",
            "SlurmctldPort=%d" % controller_port,
            "SlurmdPort=%d" % node_port,
            "AuthType=auth/munge",
            "AuthInfo=socket=" + self.socket,
            "StateSaveLocation=" + os.path.join(d, "state"),
            "SlurmdSpoolDir=" + os.path.join(d, "spool"),
            "SlurmctldPidFile=" + os.path.join(d, "slurmctld.pid"),
            "SlurmdPidFile=" + os.path.join(d, "slurmd.pid"),
            "SlurmctldLogFile=" + os.path.join(d, "logs", "slurmctld.log"),
            "SlurmdLogFile=" + os.path.join(d, "logs", "slurmd.log"),
            "MailProg=/bin/true",
            "ProctrackType=proctrack/linuxproc",
            "TaskPlugin=task/affinity",
            "SelectType=select/cons_tres",
            "SelectTypeParameters=CR_Core",
            "SchedulerType=sched/backfill",
            "ReturnToService=2",
            "MpiDefault=none",
            "NodeName=%s CPUs=%d RealMemory=%d State=UNKNOWN" % (self.host, self.cpus, memory_mb()),
            "PartitionName=main Nodes=%s Default=YES MaxTime=INFINITE State=UP" % self.host,
        ]
        with open(self.conf, "w") as f:
            f.write("\n".join(lines) + "\n")

    def _spawn(self, name, args):
        out = open(os.path.join(self.folder, "logs", name + ".out"), "ab")
        self.processes[name] = subprocess.Popen(args, env=self.env, stdin=subprocess.DEVNULL, stdout=out,
                                                stderr=subprocess.STDOUT, preexec_fn=_die_with_parent)
        out.close()

    def _idle(self):
        p = subprocess.run(["sinfo", "-h", "-o", "%T"], env=self.env, capture_output=True, text=True, timeout=30)
        return p.returncode == 0 and p.stdout.strip() == "idle"

    def _wait(self, ready, what, *daemons):
        deadline = time.monotonic() + self.start_timeout
        while not ready():
            gone = [n for n in daemons if self.processes[n].poll() is not None]
            if gone or time.monotonic() > deadline:
                raise SlurmError("waiting for %s: %s\n%s" % (
                    what, ", ".join("%s ended with status %s" % (n, self.processes[n].returncode) for n in gone)
                    or "timed out", self.logs()))
            time.sleep(0.1)

    def _end(self, name):
        p = self.processes.pop(name, None)
        if p is None or p.poll() is not None:
            return
        p.terminate()
        try:
            p.wait(timeout=15)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()

    def stop(self):
        """Every daemon ended by its PID: the node first, munge last."""
        for name in ("slurmd", "slurmctld", "munged"):
            self._end(name)

    def logs(self, lines=15):
        """The end of every daemon's log, for a failure's message."""
        out = []
        folder = os.path.join(self.folder, "logs")
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), errors="replace") as f:
                tail = f.read().splitlines()[-lines:]
            out.append("--- %s\n%s" % (name, "\n".join(tail)))
        return "\n".join(out)

    # --- the users' commands ---

    def command(self, args, cwd=None, env=None):
        """A client command's stdout; SlurmError with its words when it fails."""
        p = subprocess.run(args, cwd=cwd, env=dict(self.env, **(env or {})), stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=60)
        if p.returncode != 0:
            raise SlurmError("%s failed (%d): %s%s" % (" ".join(args), p.returncode, p.stdout, p.stderr))
        return p.stdout

    def submit(self, args, cwd, env=None):
        """sbatch ARGS in `cwd` with `env` added to the job's environment:
        the job's id."""
        return self.command(["sbatch", "--parsable"] + args, cwd=cwd, env=env).strip().split(";")[0]

    def tasks(self, job):
        """{task id: state} of an array job ({None: state} of a plain one),
        as slurmctld holds them."""
        out = self.command(["scontrol", "-o", "show", "job", job])
        states = {}
        for line in out.splitlines():
            fields = dict(re.findall(r"(\w+)=(\S*)", line))
            task = fields.get("ArrayTaskId")
            if task is not None and not task.isdigit():
                for number in expand_ids(task):  # tasks not yet started, in one line
                    states[number] = fields["JobState"]
            else:
                states[int(task) if task is not None else None] = fields["JobState"]
        return states

    def wait_for(self, job, ready, what, timeout):
        """Polls tasks(job) until ready(states) is true: the states."""
        deadline = time.monotonic() + timeout
        while True:
            states = self.tasks(job)
            if ready(states):
                return states
            if time.monotonic() > deadline:
                raise SlurmError("job %s: timed out waiting for %s (%s)\n%s" % (job, what, states, self.logs()))
            time.sleep(0.1)

    def wait_for_end(self, job, timeout):
        return self.wait_for(job, lambda s: all(v in ENDED for v in s.values()), "every task to end", timeout)


def expand_ids(text):
    """The numbers of a Slurm id list: "2-4,7%2" is [2, 3, 4, 7]."""
    out = []
    for item in text.strip("[]").split("%")[0].split(","):
        first, _, last = item.partition("-")
        out += range(int(first), int(last or first) + 1)
    return out
