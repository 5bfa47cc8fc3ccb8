#!/usr/bin/env python3
"""One round of Brisken's windows through the accessibility interface, as a screen
reader or switch device drives them. Run inside ../shared/tools/a11y-session:

    a11y_round.py BIN_DIR SHARED_TOOLS_DIR

It starts the daemon simulator in a sandbox with one client, then Brisken (no tray
under Xvfb, so its state window and settings window stand in), reads the state,
edits the settings, refreshes the connections and quits."""
import configparser
import os
import stat
import subprocess
import sys
import tempfile
import time

bin_dir, tools_dir = sys.argv[1], sys.argv[2]
sys.path.insert(0, tools_dir)
import a11y  # noqa: E402

SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>ActiveServers</key><array><string>com.apple.ppp.l2tp</string></array>
<key>Servers</key><dict><key>com.apple.ppp.l2tp</key><dict>
<key>IPv4</key><dict><key>DestAddressRanges</key><array><string>10.0.0.2</string><string>10.0.0.9</string></array></dict>
<key>Interface</key><dict><key>SubType</key><string>L2TP</string><key>Type</key><string>PPP</string></dict>
<key>Server</key><dict><key>MaximumSessions</key><integer>128</integer><key>Logfile</key><string>/var/log/ppp/vpnd.log</string></dict>
</dict></dict></dict></plist>
"""
USERS = """<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><dict><key>Password</key><string>pw-alice</string><key>User</key><string>alice</string></dict></array></plist>
"""


def check(condition, what):
    if not condition:
        raise SystemExit("FAILED: " + what)
    print("ok:", what)


with tempfile.TemporaryDirectory() as work:
    root = os.path.join(work, "root")
    for path, text in ((root + "/etc/vpnd/com.apple.RemoteAccessServers.plist", SETTINGS),
                       (root + "/etc/ppp/users.plist", USERS),
                       (root + "/etc/ppp/chap-secrets", '"alice" * "pw-alice" * \n')):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as out:
            out.write(text)
    env = dict(os.environ, VPN_DEFAULTS_DIR=work + "/defaults", XDG_CONFIG_HOME=work + "/config")
    simulator = [bin_dir + "/vpnd-simulator", "--system-root", root]
    subprocess.run(simulator, check=True, env=env)
    agent = None
    try:
        subprocess.run(simulator + ["--connect", "alice"], input=b"pw-alice\n", check=True,
                       env=env, stdout=subprocess.DEVNULL)
        agent = subprocess.Popen([bin_dir + "/brisken", "--system-root", root], env=env)
        app = a11y.app("brisken")

        if os.environ.get("A11Y_DUMP"):
            a11y.dump(app)
        check(a11y.wait_for(lambda: "VPN server is on, 1 active connection" in a11y.texts(app)),
              "the state window says one connection is active")

        a11y.act(a11y.find(app, "Refresh Connections"))
        check(a11y.wait_for(lambda: any(t.startswith("alice | 10.0.0.2 | L2TP | ")
                                        for t in a11y.texts(app))),
              "the connection list shows alice's line")

        a11y.set_text(a11y.find(app, "Check interval in seconds"), "30")
        box = a11y.find(app, "Mail a notice when the address changes")
        a11y.act(box)
        a11y.set_text(a11y.find(app, "Recipient address"), "admin@example.org")
        a11y.set_text(a11y.find(app, "Mail server password"), "from the screen reader")
        ini = work + "/defaults/brisken.ini"

        def stored():
            parser = configparser.ConfigParser()
            parser.read(ini)
            return parser["General"] if parser.has_section("General") else {}
        check(a11y.wait_for(lambda: stored().get("timeRefresh") == "30"), "the interval is stored")
        check(a11y.wait_for(lambda: stored().get("sendEmail") == "true"), "the mail switch is stored")
        check(stored().get("inEmailAddress") == "admin@example.org", "the recipient is stored")
        secret = work + "/defaults/brisken.smtp-password"
        check(a11y.wait_for(lambda: os.path.exists(secret)), "the password file exists")
        check(stat.S_IMODE(os.stat(secret).st_mode) == 0o600, "the password file is 0600")
        check("from the screen reader" not in open(ini).read(), "no password in the settings file")
        check("from the screen reader" not in a11y.texts(app), "the password is not readable on the screen")

        second = subprocess.run([bin_dir + "/brisken", "--system-root", root], env=env,
                                capture_output=True, timeout=30)
        check(second.returncode == 0 and b"already running" in second.stdout,
              "a second start hands over to the running agent and ends")
        check(agent.poll() is None, "the first agent keeps running")

        a11y.act(a11y.find(app, "Quit"))
        check(agent.wait(timeout=10) == 0, "Quit ends the agent the first time")
        check(os.path.exists(root + "/autostart/brisken.desktop")
              or any(f == "brisken.desktop" for _, _, files in os.walk(root) for f in files),
              "quitting wrote the autostart entry")
    finally:
        if agent and agent.poll() is None:
            agent.kill()
        subprocess.run(simulator + ["--stop"], env=env)
print("accessibility round passed")
