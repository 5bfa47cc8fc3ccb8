"""One round through the client configurator's window as assistive technology drives it,
under a virtual X server with the accessibility bus (run inside a11y-session):

  window_a11y.py BIN_DIR SHARED_TOOLS_DIR

Types the ID, loads a configuration through the file dialog, shows the shared secret,
creates the connection document and a Windows connection profile, then loads with a wrong ID and sees the message; a
second start of the program hands over to the first.
"""
import json
import os
import plistlib
import shutil
import subprocess
import sys
import tempfile
import time

bin_dir, tools = sys.argv[1], sys.argv[2]
sys.path.insert(0, tools)
import a11y  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from keyboard_focus import TAB, click, focused_name, press_key  # noqa: E402,F401

ID = "Pz8cVn1QyR5tGb6Jw2Ke"
work = tempfile.mkdtemp(prefix="pellory-a11y-")
env = dict(os.environ, XDG_DATA_HOME=work + "/data", VPN_DEFAULTS_DIR=work + "/defaults",
           XDG_RUNTIME_DIR=work + "/run", VPN_OPENER=work + "/opener")
os.makedirs(work + "/run", mode=0o700)
with open(work + "/opener", "w") as f:
    f.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + work + "/opened'\n")
os.chmod(work + "/opener", 0o755)
config = work + "/Tarnwick.txt"
subprocess.run([bin_dir + "/make_client_configuration", config], input=ID + "\n", text=True,
               check=True)

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


def press_ok(app, message):
    """Waits for a message box holding `message` and closes it with its button."""
    found = a11y.wait_for(lambda: any(message in t for t in a11y.texts(app)), timeout=10)
    check(found, "message shown: " + message)
    if found:
        a11y.act(a11y.find(app, "OK"))
        a11y.wait_for(lambda: not any(message in t for t in a11y.texts(app)), timeout=5)


def dialog_open(app):
    """Whether a dialog shows; a node that vanishes while the tree is walked (the
    dialog closing) counts as "not known yet" rather than ending the round."""
    try:
        return any(n.getRoleName() == "dialog" for n in a11y.walk(app))
    except Exception:  # GLib.GError: the object went away during the walk
        return None


def load_file(app, path):
    a11y.act(a11y.find(app, "Load a configuration file"))
    a11y.wait_for(lambda: any(n.getRoleName() == "dialog" or n.name == "File name:"
                              for n in a11y.walk(app)), timeout=10)
    dialog = next(n for n in a11y.walk(app) if n.getRoleName() == "dialog")
    edits = [n for n in a11y.walk(dialog) if n.getRoleName() == "text"]
    name_edit = next((n for n in edits if (n.name or "").startswith("File name")), edits[-1])
    a11y.set_text(name_edit, path)
    a11y.act(a11y.find(dialog, "Open", role="push button"))
    a11y.wait_for(lambda: dialog_open(app) is False, timeout=5)


def save_file(app, path):
    a11y.wait_for(lambda: dialog_open(app) is True, timeout=10)
    dialog = next(n for n in a11y.walk(app) if n.getRoleName() == "dialog")
    edits = [n for n in a11y.walk(dialog) if n.getRoleName() == "text"]
    name_edit = next((n for n in edits if (n.name or "").startswith("File name")), edits[-1])
    a11y.set_text(name_edit, path)
    a11y.act(a11y.find(dialog, "Save", role="push button"))
    a11y.wait_for(lambda: dialog_open(app) is False, timeout=5)


program = subprocess.Popen([bin_dir + "/pellory"], env=env)
try:
    app = a11y.app("pellory", timeout=60)
    masked_id = a11y.find(app, "Configurator ID (masked)")
    a11y.set_text(masked_id, ID)

    load_file(app, config)
    check(a11y.wait_for(lambda: a11y.text(a11y.find(app, "Server address")) == "203.0.113.7"),
          "server address shown")
    check(a11y.text(a11y.find(app, "User name")) == "anna", "first account selected")
    check(a11y.checked(a11y.find(app, "L2TP over IPSec offered")), "L2TP ticked")
    check(not a11y.checked(a11y.find(app, "PPTP offered")), "PPTP clear")
    check("the shared secret" not in a11y.texts(app), "secret not exposed while masked")

    # Tab walks from the account table to the controls after it, not cell to cell,
    # and leaves the selected account as it is.
    click(a11y.find(a11y.find(app, "Accounts", role="table"), "anna", role="table cell"))
    check(a11y.wait_for(lambda: focused_name(app) == "Accounts"), "account table focused")
    walked = []
    for _ in range(12):
        press_key(TAB)
        a11y.wait_for(lambda: focused_name(app) not in walked[-1:], timeout=2)
        walked.append(focused_name(app))
        if walked[-1] == "Create the VPN connection":
            break
    check(walked[:1] == ["Show passwords in the account list"]
          and "DNS servers" in walked and "Create the VPN connection" in walked,
          "Tab reaches the controls after the tables: " + repr(walked))
    check(a11y.text(a11y.find(app, "User name")) == "anna", "Tab kept the selected account")

    a11y.act(a11y.find(app, "Show the shared secret"))
    check(a11y.wait_for(lambda: a11y.text(a11y.find(app, "Shared secret")) == "the shared secret"),
          "secret shown after toggling through the accessibility interface")

    a11y.act(a11y.find(app, "Create the VPN connection"))
    press_ok(app, "The VPN connection document was written and handed to your desktop.")
    document = work + "/data/org.vpnsuite.Pellory/configVpn.internetconnect"
    check(os.path.exists(work + "/opened") and open(work + "/opened").read() == document + "\n",
          "document handed to the desktop's opener")
    with open(document, "rb") as f:
        ppp = plistlib.load(f)["L2TP"][0]["PPP"]
    check(ppp == {"AuthName": "anna", "CommRemoteAddress": "203.0.113.7", "TokenCard": 0,
                  "UserDefinedName": "VpnAutoConfig"}, "document content: " + json.dumps(ppp))

    # A profile for Windows, saved where the user says, for its owner only.
    profile = work + "/anna.ps1"
    a11y.act(a11y.find(app, "Create connection for Windows (PowerShell script)"))
    save_file(app, profile)
    press_ok(app, "The connection profile was written.")
    check(os.path.exists(profile) and os.stat(profile).st_mode & 0o777 == 0o600,
          "profile written for its owner only")
    with open(profile, encoding="utf-8-sig") as f:
        script = f.read()
    check("$user = 'anna'" in script and "$sharedSecret = 'the shared secret'" in script,
          "profile carries the account and the secret")

    # A second start brings this one forward and ends at once.
    second = subprocess.run([bin_dir + "/pellory"], env=env, timeout=30, capture_output=True,
                            text=True)
    check(second.returncode == 0 and "already running" in second.stderr,
          "second start hands over to the first")

    a11y.set_text(a11y.find(app, "Configurator ID (masked)"), ID[:-1] + "f")
    load_file(app, config)
    press_ok(app, "ID Tarnwick is not correct")
    check(a11y.text(a11y.find(app, "User name")) == "anna", "previous import kept")
    a11y.set_text(a11y.find(app, "Configurator ID (masked)"), ID)
finally:
    program.terminate()
    program.wait(timeout=10)

# The ID typed last was saved as it was typed; the command line finds it.
stored = subprocess.run([bin_dir + "/pellory", "import", config], env=env, capture_output=True,
                        text=True)
check(stored.returncode == 0 and stored.stdout.startswith("Server address: 203.0.113.7\n"),
      "the last typed ID was kept: " + stored.stderr)
shutil.rmtree(work, ignore_errors=True)
sys.exit(1 if failures else 0)
