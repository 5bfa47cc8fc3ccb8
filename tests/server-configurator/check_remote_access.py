"""Checks an installed remote-access settings file with Python's own plist reader.

Usage: check_remote_access.py FILE EXPECTED_JSON
EXPECTED_JSON gives the window's values: l2tp/pptp pools, active, mppe128, dns, domains.
Prints what differs and exits 1, or exits 0 when every key, type and value is exact.
"""
import json
import plistlib
import sys

path, expected_json = sys.argv[1], sys.argv[2]
want = json.loads(expected_json)
with open(path, "rb") as f:
    got = plistlib.load(f)

log = "/var/log/ppp/vpnd.log"
server = {"Logfile": log, "MaximumSessions": 128, "VerboseLogging": 1}
dns = {"OfferedServerAddresses": want["dns"], "OfferedSearchDomains": want["domains"]}
expected = {
    "ActiveServers": want["active"],
    "Servers": {
        "com.apple.ppp.l2tp": {
            "DNS": dns,
            "IPv4": {"ConfigMethod": "Manual", "DestAddressRanges": want["l2tp"]},
            "Interface": {"SubType": "L2TP", "Type": "PPP"},
            "L2TP": {"IPSecSharedSecret": "com.apple.ppp.l2tp",
                     "IPSecSharedSecretEncryption": "Keychain", "Transport": "IPSec"},
            "PPP": {"AuthenticatorProtocol": ["MSCHAP2"], "LCPEchoEnabled": 1,
                    "LCPEchoFailure": 5, "LCPEchoInterval": 60, "Logfile": log,
                    "VerboseLogging": 1},
            "Server": server,
        },
        "com.apple.ppp.pptp": {
            "DNS": dns,
            "IPv4": {"ConfigMethod": "Manual", "DestAddressRanges": want["pptp"]},
            "Interface": {"SubType": "PPTP", "Type": "PPP"},
            "PPP": {"AuthenticatorProtocol": ["MSCHAP2"], "LCPEchoEnabled": 1,
                    "LCPEchoFailure": 5, "LCPEchoInterval": 60, "CCPEnabled": 1,
                    "CCPProtocols": ["MPPE"], "MPPEKeySize128": 1 if want["mppe128"] else 0,
                    "MPPEKeySize40": 0 if want["mppe128"] else 1, "Logfile": log,
                    "VerboseLogging": 1},
            "Server": server,
        },
    },
}

problems = []


def compare(path, a, b):
    # bool is an int in Python: compare types exactly so <true/> never passes for 1.
    if type(a) is not type(b):
        problems.append(f"{path}: type {type(a).__name__}, expected {type(b).__name__}")
    elif isinstance(b, dict):
        if set(a) != set(b):
            problems.append(f"{path}: keys {sorted(a)}, expected {sorted(b)}")
        for key in set(a) & set(b):
            compare(f"{path}/{key}", a[key], b[key])
    elif isinstance(b, list):
        if len(a) != len(b):
            problems.append(f"{path}: {a!r}, expected {b!r}")
        for i, (x, y) in enumerate(zip(a, b)):
            compare(f"{path}[{i}]", x, y)
    elif a != b:
        problems.append(f"{path}: {a!r}, expected {b!r}")


compare("", got, expected)
print("\n".join(problems))
sys.exit(1 if problems else 0)
