"""Start-up of the kiosk to its welcome screen; run by bench/start_time.sh."""
import os
import pty
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

MARK = b"Function Key."  # the last line of the welcome screen
PROBE = b"\x1b[c"  # the terminal's primary device attributes, which pardesk asks for


def start_to_mark(argv, cwd, env):
    """Nanoseconds from fork to MARK on the pseudo-terminal."""
    began = time.monotonic_ns()
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.chdir(cwd)
            os.execve(argv[0], argv, env)
        finally:
            os._exit(127)
    seen = b""
    answered = False
    took = None
    deadline = time.monotonic() + 5
    try:
        while time.monotonic() < deadline:
            ready, _, _ = select.select([fd], [], [], 0.5)
            if not ready:
                continue
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
            if not answered and PROBE in seen:
                os.write(fd, b"\x1b[?62;22c")  # an ordinary VT220-like terminal
                answered = True
            if MARK in seen:
                took = time.monotonic_ns() - began
                break
    finally:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        os.waitpid(pid, 0)
        os.close(fd)
    if took is None:
        raise SystemExit(f"{argv[0]} did not show {MARK!r}: {seen[-200:]!r}")
    return took


def report(label, times):
    times = sorted(times)
    print(f"{label:<56} median {statistics.median(times):6.2f} ms   "
          f"p90 {times[int(len(times) * 0.9) - 1]:6.2f} ms   best {times[0]:6.2f} ms")


def main():
    builds = sys.argv[1].split(",")
    rounds = int(sys.argv[2])
    work = tempfile.mkdtemp()
    try:
        club = os.path.join(work, "club")
        subprocess.run([os.path.join(builds[0], "parsetup"), "--demo", club], check=True,
                       stdout=subprocess.DEVNULL)
        base = {k: v for k, v in os.environ.items() if not k.startswith("SSH_")}
        base["TERM"] = "xterm-256color"
        # The floors: a program that writes the same line and waits, linked
        # statically where the C compiler can, and /bin/echo on libc alone.
        runs = []
        hello = os.path.join(work, "hello")
        source = hello + ".c"
        with open(source, "w") as f:
            f.write('#include <unistd.h>\nint main(void){static const char m[]="Function Key.\\n";'
                    'write(1,m,sizeof m-1);pause();return 0;}\n')
        if subprocess.run(["cc", "-O2", "-static", "-o", hello, source], stderr=subprocess.DEVNULL).returncode == 0:
            runs.append(("floor: static hello", [hello], base))
        runs.append(("floor: /bin/echo (libc only)", ["/bin/echo", "Function Key."], base))
        for build in builds:
            pardesk = os.path.join(os.path.abspath(build), "pardesk")
            for sound in ("off", "bell", "audio"):
                runs.append((f"pardesk ({build}), PARDESK_SOUND={sound}", [pardesk], dict(base, PARDESK_SOUND=sound)))
        for _, argv, env in runs:
            start_to_mark(argv, club, env)  # the file cache warmed
        # Round by round, every program once, so that the machine's load
        # weighs on each alike.
        times = [[] for _ in runs]
        for _ in range(rounds):
            for i, (_, argv, env) in enumerate(runs):
                times[i].append(start_to_mark(argv, club, env) / 1e6)
        for (label, _, _), measured in zip(runs, times):
            report(label, measured)
    finally:
        shutil.rmtree(work, ignore_errors=True)


main()
