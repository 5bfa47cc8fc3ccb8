#!/usr/bin/env python3
"""Independent readers of the connection profiles, for the tests.

  check_profile.py mobileconfig FILE  read with plistlib, check the keys and types of
                                      the device-management VPN payload
  check_profile.py nmconnection FILE  have NetworkManager's own parser (nmcli --offline)
                                      read the keyfile, and read back what it prints
  check_profile.py ps1 FILE           take the script apart by PowerShell's quoting rules
  check_profile.py text FILE          the fields of the settings text, in order

Each prints what it read as JSON and exits 0, or prints the fault and exits 1.
"""
import base64
import json
import plistlib
import subprocess
import sys
import uuid


class Fault(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Fault(message)


def typed(d, key, kind):
    expect(key in d, "missing key %s" % key)
    value = d[key]
    # bool is an int in Python: an integer key must not hold a boolean.
    expect(isinstance(value, kind) and not (kind is int and isinstance(value, bool)),
           "%s is %s, not %s" % (key, type(value).__name__, kind.__name__))
    return value


def strings(d, key):
    values = typed(d, key, list)
    expect(all(isinstance(v, str) for v in values), "%s holds a non-string" % key)
    return values


def mobileconfig(path):
    with open(path, "rb") as f:
        root = plistlib.load(f, fmt=plistlib.FMT_XML)
    expect(typed(root, "PayloadType", str) == "Configuration", "not a configuration profile")
    expect(typed(root, "PayloadVersion", int) == 1, "profile version")
    uuids = [str(uuid.UUID(typed(root, "PayloadUUID", str)))]
    identifiers = [typed(root, "PayloadIdentifier", str)]
    typed(root, "PayloadDisplayName", str)
    content = typed(root, "PayloadContent", list)
    expect(len(content) == 1, "one payload expected")
    vpn = content[0]
    expect(typed(vpn, "PayloadType", str) == "com.apple.vpn.managed", "not a VPN payload")
    expect(typed(vpn, "PayloadVersion", int) == 1, "payload version")
    uuids.append(str(uuid.UUID(typed(vpn, "PayloadUUID", str))))
    identifiers.append(typed(vpn, "PayloadIdentifier", str))
    expect(identifiers[1].startswith(identifiers[0] + "."), "payload identifier not nested")
    expect(typed(vpn, "VPNType", str) == "L2TP", "VPNType")
    ppp = typed(vpn, "PPP", dict)
    ipsec = typed(vpn, "IPSec", dict)
    expect(typed(ipsec, "AuthenticationMethod", str) == "SharedSecret", "IPSec method")
    expect(typed(ipsec, "LocalIdentifierType", str) == "KeyID", "LocalIdentifierType")
    result = {
        "uuids": uuids,
        "identifiers": identifiers,
        "name": typed(vpn, "UserDefinedName", str),
        "user": typed(ppp, "AuthName", str),
        "password": typed(ppp, "AuthPassword", str),
        "server": typed(ppp, "CommRemoteAddress", str),
        "secret": typed(ipsec, "SharedSecret", bytes).decode("utf-8"),
        "dns": [],
        "domains": [],
    }
    if "DNS" in vpn:
        dns = typed(vpn, "DNS", dict)
        result["dns"] = strings(dns, "ServerAddresses")
        if "SearchDomains" in dns:
            result["domains"] = strings(dns, "SearchDomains")
    return result


def keyfile_value(raw):
    """A keyfile value as GLib reads it."""
    out, i = [], 0
    while i < len(raw):
        c = raw[i]
        if c == "\\" and i + 1 < len(raw):
            i += 1
            out.append({"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}.get(raw[i], "\\" + raw[i]))
        else:
            out.append(c)
        i += 1
    return "".join(out)


def keyfile_list(raw):
    items, current, i = [], [], 0
    while i < len(raw):
        if raw[i] == "\\" and i + 1 < len(raw):
            # Escapes pair from the left: "\\;" is a backslash, then the separator.
            current.append(";" if raw[i + 1] == ";" else raw[i:i + 2])
            i += 2
            continue
        if raw[i] == ";":
            items.append(keyfile_value("".join(current)))
            current = []
        else:
            current.append(raw[i])
        i += 1
    if current:
        items.append(keyfile_value("".join(current)))
    return items


def nmconnection(path):
    with open(path, "rb") as f:
        keyfile = f.read()
    # A change that touches none of our values makes nmcli parse, check and print it.
    run = subprocess.run(["nmcli", "--offline", "connection", "modify", "connection.autoconnect", "no"],
                         input=keyfile, capture_output=True)
    expect(run.returncode == 0, "nmcli refused the keyfile: " + run.stderr.decode("utf-8", "replace"))
    groups, group = {}, None
    for line in run.stdout.decode("utf-8").split("\n"):
        if not line or line.startswith("#"):
            continue
        if line.startswith("[") and line.endswith("]"):
            group = groups.setdefault(line[1:-1], {})
            continue
        key, _, value = line.partition("=")
        group[key] = value
    vpn = groups.get("vpn", {})
    psk = vpn.get("ipsec-psk", "")
    expect(psk.startswith("0s"), "the shared secret is not in base64 form")
    return {
        "id": keyfile_value(groups["connection"]["id"]),
        "uuid": groups["connection"]["uuid"],
        "type": groups["connection"]["type"],
        "service-type": vpn.get("service-type"),
        "gateway": keyfile_value(vpn.get("gateway", "")),
        "user": keyfile_value(vpn.get("user", "")),
        "password-flags": vpn.get("password-flags"),
        "ipsec-enabled": vpn.get("ipsec-enabled"),
        "secret": base64.b64decode(psk[2:]).decode("utf-8"),
        "password": keyfile_value(groups.get("vpn-secrets", {}).get("password", "")),
        "dns": keyfile_list(groups.get("ipv4", {}).get("dns", "")),
        "domains": keyfile_list(groups.get("ipv4", {}).get("dns-search", "")),
    }


SINGLE_QUOTES = "'\u2018\u2019\u201a\u201b"
DOUBLE_QUOTES = "\"\u201c\u201d\u201e"


def ps1(path):
    """Splits the script into code and single-quoted literals as PowerShell does.
    Code outside literals may hold no double-quoted (expandable) string at all."""
    with open(path, "rb") as f:
        raw = f.read()
    expect(raw.startswith(b"\xef\xbb\xbf"), "no byte-order mark: Windows PowerShell would misread UTF-8")
    text = raw[3:].decode("utf-8")
    literals, skeleton, i = [], [], 0
    while i < len(text):
        c = text[i]
        if text.startswith("@'", i) and text[i + 2:i + 4] in ("\r\n",):
            end = text.find("\r\n'@", i)
            expect(end >= 0, "unterminated here-string")
            skeleton.append(text[i:end + 4])
            i = end + 4
        elif c in SINGLE_QUOTES:
            value, i = [], i + 1
            while True:
                expect(i < len(text), "unterminated string")
                if text[i] in SINGLE_QUOTES:
                    if i + 1 < len(text) and text[i + 1] in SINGLE_QUOTES:
                        value.append(text[i + 1])
                        i += 2
                        continue
                    i += 1
                    break
                value.append(text[i])
                i += 1
            skeleton.append("'<%d>'" % len(literals))
            literals.append("".join(value))
        elif c == "#":
            end = text.find("\n", i)
            end = len(text) if end < 0 else end
            skeleton.append(text[i:end])
            i = end
        else:
            expect(c not in DOUBLE_QUOTES, "an expandable string in the code")
            expect(not text.startswith("<#", i), "a block comment")
            skeleton.append(c)
            i += 1
    code = "".join(skeleton)
    variables = {}
    for line in code.split("\r\n"):
        if line.startswith("$") and " = '<" in line:
            name, _, literal = line.partition(" = ")
            index = int(literal.strip("'<>"))
            variables[name[1:]] = literals[index]
    return {"variables": variables, "literals": literals, "skeleton": code}


def text(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    fields = [line.split(": ", 1) for line in lines[3:] if line]
    return {"heading": lines[:2], "fields": fields}


def main():
    kind, path = sys.argv[1], sys.argv[2]
    try:
        result = {"mobileconfig": mobileconfig, "nmconnection": nmconnection, "ps1": ps1,
                  "text": text}[kind](path)
    except (Fault, KeyError, ValueError, plistlib.InvalidFileException) as fault:
        print("fault: %s" % fault)
        return 1
    print(json.dumps(result, sort_keys=True, ensure_ascii=False))
    return 0


if __name__ == "__main__":
    sys.exit(main())
