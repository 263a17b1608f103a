"""Drives a real headless Chromium over its DevTools pipe: loads parweb's
board, signs in through the form as a golfer would, and saves screenshots
of the board and the golfer's page at a phone's and a desktop's size.

Usage: browser_shots.py CHROMIUM BASE_URL OUT_DIR [PREFIX]
Checks on the way that the style sheet applies under the content security
policy, that no policy violation is reported, and that the sign-in lands on
the golfer's own page."""
import base64
import json
import os
import subprocess
import sys
import tempfile
import time

chromium, base, out = sys.argv[1], sys.argv[2].rstrip("/"), sys.argv[3]
prefix = sys.argv[4] if len(sys.argv) > 4 else ""
os.makedirs(out, exist_ok=True)
profile = tempfile.mkdtemp(prefix="parweb-chromium-")
to_browser_r, to_browser_w = os.pipe()
from_browser_r, from_browser_w = os.pipe()
flags = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
         "--remote-debugging-pipe", "--hide-scrollbars"]
if os.geteuid() == 0:
    flags.append("--no-sandbox")


def child_fds():
    os.dup2(to_browser_r, 3)
    os.dup2(from_browser_w, 4)


browser = subprocess.Popen([chromium] + flags + ["about:blank"], preexec_fn=child_fds, pass_fds=(3, 4),
                           stdout=subprocess.DEVNULL, stderr=open(os.path.join(out, prefix + "chromium.log"), "w"))
os.close(to_browser_r)
os.close(from_browser_w)
reader = os.fdopen(from_browser_r, "rb")
writer = os.fdopen(to_browser_w, "wb")
pending = b""
events = []
next_id = 0


def receive():
    global pending
    while b"\0" not in pending:
        chunk = reader.read1(65536)
        if not chunk:
            raise SystemExit("Chromium ended")
        pending += chunk
    message, pending = pending.split(b"\0", 1)
    return json.loads(message)


def call(method, session=None, **params):
    global next_id
    next_id += 1
    message = {"id": next_id, "method": method, "params": params}
    if session:
        message["sessionId"] = session
    writer.write(json.dumps(message).encode() + b"\0")
    writer.flush()
    while True:
        reply = receive()
        if reply.get("id") == next_id:
            if "error" in reply:
                raise SystemExit("%s: %s" % (method, reply["error"]))
            return reply.get("result", {})
        events.append(reply)


def wait_event(name, deadline=15):
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        for i, e in enumerate(events):
            if e.get("method") == name:
                del events[i]
                return e
        events.append(receive())
    raise SystemExit("no %s within %d s" % (name, deadline))


def failures():
    return [e for e in events if e.get("method") in ("Runtime.exceptionThrown",) or
            (e.get("method") == "Log.entryAdded" and "Content Security Policy" in e["params"]["entry"].get("text", ""))]


target = call("Target.createTarget", url="about:blank")["targetId"]
session = call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
for domain in ("Page.enable", "Runtime.enable", "Log.enable"):
    call(domain, session)


def evaluate(expression):
    result = call("Runtime.evaluate", session, expression=expression, returnByValue=True)
    return result["result"].get("value")


def load(url):
    events.clear()
    call("Page.navigate", session, url=url)
    wait_event("Page.loadEventFired")


def size(width, height, mobile):
    call("Emulation.setDeviceMetricsOverride", session, width=width, height=height,
         deviceScaleFactor=2 if mobile else 1, mobile=mobile)


def shot(name, whole=False):
    options = {"format": "png", "captureBeyondViewport": whole}
    if whole:
        content = call("Page.getLayoutMetrics", session)["cssContentSize"]
        options["clip"] = {"x": 0, "y": 0, "width": content["width"], "height": content["height"], "scale": 1}
    data = call("Page.captureScreenshot", session, **options)["data"]
    with open(os.path.join(out, prefix + name), "wb") as f:
        f.write(base64.b64decode(data))
    print("saved", os.path.join(out, prefix + name))


def check(condition, what):
    if not condition:
        raise SystemExit("FAIL: " + what)


sizes = [("phone", 390, 844, True), ("desktop", 1280, 900, False)]
for label, width, height, mobile in sizes:
    size(width, height, mobile)
    load(base + "/")
    check(evaluate("getComputedStyle(document.querySelector('header')).backgroundColor") == "rgb(31, 107, 58)",
          "the style sheet does not apply on the board")
    check(evaluate("document.querySelectorAll('table.golfers tbody tr').length") > 10, "the board has no rows")
    shot("board-%s.png" % label)
    check(call("Page.getLayoutMetrics", session)["cssContentSize"]["width"] <= width + 1,
          "the board is wider than the " + label)
    load(base + "/screen")
    shot("screen-%s.png" % label)

# Signing in through the form, as a golfer does.
size(390, 844, True)
load(base + "/signin")
evaluate("document.getElementById('card').value = '2'; document.getElementById('password').value = 'birdie';"
         "document.querySelector('form').submit()")
wait_event("Page.loadEventFired")
check(evaluate("location.pathname") == "/me", "the sign-in did not land on /me but " + str(evaluate("location.href")))
check(evaluate("document.cookie") == "", "the session cookie is readable by scripts")
# Under today's rules a club just switched has one revision: no chart yet.
check(prefix or evaluate("document.querySelector('svg.chart polyline') !== null"), "no handicap chart")
shot("own-phone.png", whole=True)
check(call("Page.getLayoutMetrics", session)["cssContentSize"]["width"] <= 391, "the own page is wider than the phone")
size(1280, 900, False)
load(base + "/me")
shot("own-desktop.png", whole=True)
load(base + "/me?print=1")
shot("own-print.png", whole=True)
pdf = call("Page.printToPDF", session)["data"]
with open(os.path.join(out, prefix + "own-print.pdf"), "wb") as f:
    f.write(base64.b64decode(pdf))
check(not failures(), "the browser reported: %s" % failures())
call("Browser.close")
browser.wait(timeout=10)
print("PASS")
