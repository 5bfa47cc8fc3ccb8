#!/usr/bin/env python3
"""One round of Brisken's windows through the accessibility interface, as a screen
reader or switch device drives them. Run inside ../shared/tools/a11y-session:

    a11y_round.py BIN_DIR SHARED_TOOLS_DIR

It starts the daemon simulator in a sandbox with one client, then Brisken (no tray
under Xvfb, so its state window and settings window stand in), reads the state,
edits the settings, refreshes the connections and quits."""
import configparser
import ctypes
import os
import socket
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


def answers_quickly(app, seconds=2.0):
    """Whether the program answers the accessibility interface at once: a program
    that waits on the network on its window's thread answers nothing."""
    start = time.time()
    a11y.texts(app)
    return time.time() - start < seconds


def extents(node):
    e = node.queryComponent().getExtents(0)  # screen coordinates
    return e.x, e.y, e.width, e.height


def overlap(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def close_window(title):
    """Asks the window to close as a window manager's close button does
    (WM_DELETE_WINDOW), through Xlib."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    ids = [int(line.split()[0], 16) for line in tree.splitlines()
           if line.strip().startswith("0x") and '"%s"' % title in line]
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    display = x.XOpenDisplay(None)
    protocols = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    delete = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                    ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                    ("data", ctypes.c_long * 5), ("pad", ctypes.c_char * 96)]
    for window in ids:
        event = ClientMessage(type=33, send_event=1, window=window, message_type=protocols, format=32)
        event.data[0] = delete
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                 ctypes.c_void_p]
        x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x.XFlush(display)
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay(display)
    return len(ids)


with tempfile.TemporaryDirectory() as work:
    root = os.path.join(work, "root")
    for path, text in ((root + "/etc/vpnd/com.apple.RemoteAccessServers.plist", SETTINGS),
                       (root + "/etc/ppp/users.plist", USERS),
                       (root + "/etc/ppp/chap-secrets", '"alice" * "pw-alice" * \n')):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as out:
            out.write(text)
    env = dict(os.environ, VPN_DEFAULTS_DIR=work + "/defaults", XDG_CONFIG_HOME=work + "/config")
    # An address service and a mail server that take the connection and never answer.
    silent = socket.socket()
    silent.bind(("127.0.0.1", 0))
    silent.listen(16)
    silent_port = silent.getsockname()[1]
    os.makedirs(work + "/defaults", exist_ok=True)
    with open(work + "/defaults/brisken.ini", "w") as ini_file:
        ini_file.write("[General]\npublicAddressURL=http://127.0.0.1:%d/ip\n"
                       "smtpServer=127.0.0.1\nsmtpPort=%d\nsmtpSecurity=none\n"
                       % (silent_port, silent_port))
    simulator = [bin_dir + "/vpnd-simulator", "--system-root", root]
    subprocess.run(simulator, check=True, env=env)
    agent = None
    try:
        subprocess.run(simulator + ["--connect", "alice"], input=b"pw-alice\n", check=True,
                       env=env, stdout=subprocess.DEVNULL)
        agent = subprocess.Popen([bin_dir + "/brisken", "--system-root", root], env=env)
        app = a11y.app("brisken", timeout=60)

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

        # The settings window opens beside the state window, wholly on the screen
        # (the virtual screen is 1400 x 1000).
        frames = [app.getChildAtIndex(i) for i in range(app.childCount)]  # the top-level windows
        state = [f for f in frames if f.name == "Brisken"]
        settings = [f for f in frames if f.name == "Brisken Settings"]
        check(len(state) == 1 and len(settings) == 1, "both windows are there")
        state_box, settings_box = extents(state[0]), extents(settings[0])
        print("state window", state_box, "settings window", settings_box)
        check(not overlap(state_box, settings_box), "the settings window covers no part of the state window")
        check(all(box[0] >= 0 and box[1] >= 0 and box[0] + box[2] <= 1400 and box[1] + box[3] <= 1000
                  for box in (state_box, settings_box)), "both windows are wholly on the screen")

        # The security choice is named by what it is, not by its value.
        check(a11y.find(app, "Security").getRoleName() == "combo box", "the Security box is named Security")

        # Entries the window cannot use are refused, said why, and not stored.
        a11y.set_text(a11y.find(app, "Check interval in seconds"), "abc")
        check(a11y.wait_for(lambda: any("Check interval not changed" in t for t in a11y.texts(app))),
              "an interval of abc is refused with the reason")
        check(stored().get("timeRefresh") == "30", "the last good interval stays stored")
        a11y.set_text(a11y.find(app, "Recipient address"), "not an address")
        check(a11y.wait_for(lambda: any("Recipient address not changed" in t for t in a11y.texts(app))),
              "a recipient that is no address is refused with the reason")
        a11y.act(a11y.find(app, "Send test mail"))
        check(a11y.wait_for(lambda: any(t.startswith("Test mail not sent: \"not an address\"")
                                        for t in a11y.texts(app))),
              "no test mail goes to what is no address")
        check(not any("sent to not an address" in t for t in a11y.texts(app)),
              "no report of a mail sent to it")
        check(stored().get("inEmailAddress") == "admin@example.org", "the last good recipient stays stored")
        a11y.set_text(a11y.find(app, "Recipient address"), "admin@example.org")

        # An address service that never answers: the windows go on answering, and
        # after the time-out the state says which service did not answer.
        a11y.act(a11y.find(app, "Get Public Address"))
        check(answers_quickly(app), "the window answers while the address is looked up")
        a11y.set_text(a11y.find(app, "Check interval in seconds"), "45")
        check(a11y.wait_for(lambda: stored().get("timeRefresh") == "45", timeout=2),
              "an edit is stored while the address is looked up")
        check(a11y.wait_for(lambda: any("did not answer within 10 seconds" in t and
                                        "public-address service" in t for t in a11y.texts(app)),
                            timeout=20),
              "the state names the address service that did not answer")

        # A test mail to a mail server that never answers: the same.
        a11y.act(a11y.find(app, "Send test mail"))
        check(answers_quickly(app), "the window answers while the test mail waits")
        check(a11y.wait_for(lambda: any(t.startswith("Test mail not sent: the mail server 127.0.0.1:")
                                        and "did not answer within 10 seconds" in t
                                        for t in a11y.texts(app)), timeout=35),
              "the test mail's failure names the mail server that did not answer")

        # Without a tray, closing the windows ends the agent: the settings window
        # first (the state window keeps it running), then the state window.
        check(close_window("Brisken Settings") >= 1, "the settings window is asked to close")
        check(a11y.wait_for(lambda: not any(
            w.name == "Brisken Settings" and w.getState().contains(a11y.pyatspi.STATE_SHOWING)
            for w in app), timeout=10),
              "the settings window closes")
        check(answers_quickly(app), "the state window still answers after that")
        check(agent.poll() is None, "closing the settings window alone leaves the agent running")
        check(close_window("Brisken") >= 1, "the state window is asked to close")
        check(agent.wait(timeout=15) == 0, "closing the last window ends the agent")
        agent = subprocess.Popen([bin_dir + "/brisken", "--system-root", root], env=env)
        app = a11y.app("brisken", timeout=60)

        a11y.act(a11y.find(app, "Quit"))
        check(agent.wait(timeout=10) == 0, "Quit ends the agent the first time")
        entry = "org.vpnsuite.Brisken.desktop"
        check(os.path.exists(root + "/autostart/" + entry)
              or any(f == entry for _, _, files in os.walk(root) for f in files),
              "quitting wrote the autostart entry")
    finally:
        if agent and agent.poll() is None:
            agent.kill()
        subprocess.run(simulator + ["--stop"], env=env)
print("accessibility round passed")
