"""Measures parscreen under Xvfb; run by bench/parscreen.sh."""
import os
import statistics
import subprocess
import sys
import tempfile
import time

build, seconds = sys.argv[1], float(sys.argv[2])
work = tempfile.mkdtemp()
club = os.path.join(work, "club")
subprocess.run([os.path.join(build, "parsetup"), "--demo", club], check=True, stdout=subprocess.DEVNULL)

read_fd, write_fd = os.pipe()
xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                        pass_fds=[write_fd], stderr=subprocess.DEVNULL)
os.close(write_fd)
display = ":" + os.read(read_fd, 16).decode().strip()
os.environ["DISPLAY"] = display
os.environ["PARDESK_SOUND"] = "off"
running = []


def trace_lines(path):
    with open(path) as f:
        return [line.split() for line in f if line.strip()]


def start(trace):
    env = dict(os.environ, PARSCREEN_TRACE=trace)
    launched = time.monotonic_ns()
    p = subprocess.Popen([os.path.join(build, "parscreen"), "-C", club], env=env, stderr=subprocess.DEVNULL)
    running.append(p)
    return p, launched


def stop(p):
    p.terminate()
    p.wait(10)
    running.remove(p)


def settled_count(trace, wait=1.5):
    """The non-blank cells of the welcome screen, once it has settled."""
    time.sleep(wait)
    drawn = [l for l in trace_lines(trace) if l[0] == "drawn"]
    return drawn, int(drawn[-1][2])


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def memory(pid):
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(rest.split()[0])
    return values


try:
    # Start-up: from the launch to the first picture with the whole welcome screen.
    startups = []
    for i in range(5):
        trace = os.path.join(work, f"start{i}.trace")
        p, launched = start(trace)
        drawn, full = settled_count(trace)
        first = next(int(l[1]) for l in drawn if int(l[2]) >= full)
        startups.append((first - launched) / 1e6)
        stop(p)
    print(f"start-up to the welcome screen drawn: median {statistics.median(startups):.0f} ms, "
          f"worst {max(startups):.0f} ms of {len(startups)} (goal < 300 ms)")

    # Idle on the welcome screen.
    trace = os.path.join(work, "idle.trace")
    p, _ = start(trace)
    settled_count(trace)
    kiosk = int(subprocess.run(["pgrep", "-P", str(p.pid)], capture_output=True, text=True).stdout.split()[0])
    before, kiosk_before = cpu_seconds(p.pid), cpu_seconds(kiosk)
    draws_before = len(trace_lines(trace))
    time.sleep(seconds)
    used, kiosk_used = cpu_seconds(p.pid) - before, cpu_seconds(kiosk) - kiosk_before
    draws = len([l for l in trace_lines(trace)[draws_before:] if l[0] == "drawn"])
    mem = memory(p.pid)
    print(f"idle {seconds:.0f} s on the welcome screen: parscreen CPU {used:.3f} s (goal < {0.3 * seconds / 30:.2f} s), "
          f"{draws} pictures drawn; pardesk inside CPU {kiosk_used:.3f} s; "
          f"parscreen memory {mem.get('VmRSS', 0) / 1024:.1f} MiB resident, peak {mem.get('VmHWM', 0) / 1024:.1f} MiB")

    # Key to pixels: 200 keys typed into the registration's password field.
    subprocess.run(["xdotool", "type", "--delay", "100", "1"], check=True)
    time.sleep(0.5)
    subprocess.run(["xdotool", "key", "Return"], check=True)
    time.sleep(0.5)
    mark = len(trace_lines(trace))
    keys = ["a", "BackSpace"] * 100
    subprocess.run(["xdotool", "key", "--delay", "40"] + keys, check=True)
    time.sleep(0.5)
    lines = trace_lines(trace)[mark:]
    latencies = []
    pending = None
    for l in lines:
        if l[0] == "key":
            pending = int(l[1])
        elif l[0] == "drawn" and pending is not None:
            latencies.append((int(l[1]) - pending) / 1e6)
            pending = None
    stop(p)
    if latencies:
        print(f"key to pixels: median {statistics.median(latencies):.2f} ms, worst {max(latencies):.2f} ms "
              f"of {len(latencies)} keys (goal < 16 ms)")
    else:
        print("key to pixels: no key was drawn")
finally:
    for p in list(running):
        p.kill()
    xvfb.terminate()
    xvfb.wait(10)
    subprocess.run(["rm", "-rf", work])
