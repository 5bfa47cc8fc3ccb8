"""One round through the server configurator's window as assistive technology and a
keyboard user drive it, on a sandbox server under a virtual X server with the
accessibility bus and no tray (run inside a11y-session):

  window_a11y.py BIN_DIR SOURCE_DIR SHARED_TOOLS_DIR

The Show box and ON/OFF are operated by their accessible actions, which change
values without a click; a second start brings the first forward.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

bin_dir, source, tools = sys.argv[1], sys.argv[2], sys.argv[3]
sys.path.insert(0, tools)
import a11y  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from keyboard_focus import TAB, click, focused_name, press_key  # noqa: E402,F401
import pyatspi  # noqa: E402

work = tempfile.mkdtemp(prefix="tarnwick-a11y-")
root = work + "/root"
seed = source + "/scripts/sandbox-seed"
for folder in ("etc/vpnd", "etc/ppp", "var/log/ppp"):
    os.makedirs(root + "/" + folder)
shutil.copy(seed + "/com.apple.RemoteAccessServers.plist", root + "/etc/vpnd/")
shutil.copy(seed + "/hostconfig", root + "/etc/vpnd/")
shutil.copy(seed + "/users.plist", root + "/etc/ppp/")
shutil.copy(seed + "/chap-secrets", root + "/etc/ppp/")
env = dict(os.environ, VPN_SYSTEM_ROOT=root, VPN_PRIVILEGES="sandbox",
           VPN_DEFAULTS_DIR=work + "/defaults", XDG_CONFIG_HOME=work + "/config",
           XDG_RUNTIME_DIR=work + "/run", VPN_OPENER="/bin/true")
os.makedirs(work + "/run", mode=0o700)
subprocess.run([bin_dir + "/dravik", "-passwordstdin", "1"], input="a11y-secret", text=True,
               env=env, check=True, stdout=subprocess.DEVNULL)

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


def texts(app):
    return a11y.texts(app)


window = subprocess.Popen([bin_dir + "/tarnwick"], env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)
try:
    app = a11y.app("tarnwick", timeout=60)
    check(a11y.wait_for(lambda: "VPN OFF" in texts(app), 10), "the window says VPN OFF in words")

    # The Show box through its accessible Toggle action: the secret appears in the
    # plain field, which held nothing while masked.
    plain = a11y.find(app, "Shared secret")
    check(a11y.text(plain) in ("", None), "the hidden plain field holds no secret")
    a11y.act(a11y.find(app, "Show the shared secret"), preferred=("Toggle", "toggle", "Press"))
    check(a11y.wait_for(lambda: a11y.text(a11y.find(app, "Shared secret")) == "a11y-secret", 5),
          "Toggle on Show reveals the secret")

    # Tab leaves the account table for the controls after it (the ID, the client
    # configurations, Autoconfigure) and leaves the selected account as it is.
    accounts = a11y.find(app, "VPN accounts", role="table")
    first = next(n for n in a11y.walk(accounts) if n.getRoleName() == "table cell")
    click(first)
    check(a11y.wait_for(lambda: focused_name(app) == "VPN accounts"), "account table focused")
    selected = list(accounts.queryTable().getSelectedRows())
    walked = []
    for _ in range(30):
        press_key(TAB)
        a11y.wait_for(lambda: focused_name(app) not in walked[-1:], timeout=2)
        walked.append(focused_name(app))
        if walked[-1] == "Set up an L2TP server in one step":
            break
    check("VPN accounts" not in walked[:1] and
          any(name and name.startswith("Configurator ID") for name in walked) and
          "Set up an L2TP server in one step" in walked,
          "Tab reaches the ID, the client configurations and Autoconfigure: " + repr(walked))
    check(list(accounts.queryTable().getSelectedRows()) == selected,
          "Tab kept the selected account")

    # ON through its accessible action starts the sandbox's daemon.
    # PPTP's caution shows while PPTP is ticked, by whatever ticked it.
    caution = "PPTP's encryption is broken"

    def caution_shown():
        return any(caution in (n.name or "") and n.getState().contains(pyatspi.STATE_SHOWING)
                   for n in a11y.walk(app))
    check(not caution_shown(), "no caution while PPTP is off")
    a11y.act(a11y.find(app, "PPTP enabled"), preferred=("Toggle", "toggle", "Press"))
    check(a11y.wait_for(caution_shown, 5), "ticking PPTP shows its caution")
    a11y.act(a11y.find(app, "PPTP enabled"), preferred=("Toggle", "toggle", "Press"))
    check(a11y.wait_for(lambda: not caution_shown(), 5), "unticking it hides the caution again")
    # The server name is a field of its own, named for assistive technology.
    a11y.set_text(a11y.find(app, "Server name"), "vpn.example.org")
    check(a11y.wait_for(lambda: a11y.text(a11y.find(app, "Server name")) == "vpn.example.org", 5),
          "the server name takes what assistive technology types")

    a11y.act(a11y.find(app, "Start the VPN server"), preferred=("Toggle", "toggle", "Press"))
    check(a11y.wait_for(lambda: "VPN ON" in texts(app), 10), "ON starts the server")
    a11y.act(a11y.find(app, "Stop the VPN server"), preferred=("Toggle", "toggle", "Press"))
    check(a11y.wait_for(lambda: "VPN OFF" in texts(app), 10), "OFF stops it")

    # A second start hands over to the first and ends.
    second = subprocess.run([bin_dir + "/tarnwick"], env=env, capture_output=True, text=True,
                            timeout=30)
    check(second.returncode == 0 and "already running" in second.stdout,
          "a second start brings the first forward and ends")
    check(window.poll() is None, "the first one keeps running")

finally:
    window.terminate()
    try:
        window.wait(timeout=5)
    except subprocess.TimeoutExpired:
        window.kill()
        window.wait()
    subprocess.run([bin_dir + "/vpnd-simulator", "--stop"], env=env, capture_output=True)
    shutil.rmtree(work, ignore_errors=True)

print("\n".join("FAILED: " + f for f in failures) or "the window round passed")
sys.exit(1 if failures else 0)
