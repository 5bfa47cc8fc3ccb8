#!/usr/bin/env python3
"""Independent readers of the connection profiles, for the tests.

  check_profile.py mobileconfig FILE  read with plistlib, check the keys and types of
                                      the device-management VPN payload
  check_profile.py nmconnection FILE  have NetworkManager's own parser (nmcli --offline)
                                      read the keyfile, and read back what it prints
  check_profile.py ps1 FILE           take the script apart by PowerShell's quoting rules
  check_profile.py text FILE          the fields of the settings text, in order
  check_profile.py sswan FILE         read the strongSwan app's JSON profile, check its
                                      keys and types and the CA certificate it carries

Each prints what it read as JSON and exits 0, or prints the fault and exits 1.
"""
import base64
import json
import plistlib
import ssl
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


def certificate_pem(der):
    """The DER bytes as PEM, by Python's own encoder: fails unless they are one
    certificate's DER encoding."""
    expect(der[:1] == b"\x30", "the CA is not DER")
    return ssl.DER_cert_to_PEM_cert(der)


def mobileconfig(path):
    with open(path, "rb") as f:
        root = plistlib.load(f, fmt=plistlib.FMT_XML)
    expect(typed(root, "PayloadType", str) == "Configuration", "not a configuration profile")
    expect(typed(root, "PayloadVersion", int) == 1, "profile version")
    uuids = [str(uuid.UUID(typed(root, "PayloadUUID", str)))]
    identifiers = [typed(root, "PayloadIdentifier", str)]
    typed(root, "PayloadDisplayName", str)
    content = typed(root, "PayloadContent", list)
    expect(len(content) in (1, 2), "one VPN payload, and a CA payload for IKEv2, expected")
    vpn = content[0]
    expect(typed(vpn, "PayloadType", str) == "com.apple.vpn.managed", "not a VPN payload")
    expect(typed(vpn, "PayloadVersion", int) == 1, "payload version")
    uuids.append(str(uuid.UUID(typed(vpn, "PayloadUUID", str))))
    identifiers.append(typed(vpn, "PayloadIdentifier", str))
    kind = typed(vpn, "VPNType", str)
    result = {
        "type": kind,
        "name": typed(vpn, "UserDefinedName", str),
        "override_primary": typed(typed(vpn, "IPv4", dict), "OverridePrimary", int),
        "dns": [],
        "domains": [],
    }
    if kind == "L2TP":
        ppp = typed(vpn, "PPP", dict)
        ipsec = typed(vpn, "IPSec", dict)
        expect(typed(ipsec, "AuthenticationMethod", str) == "SharedSecret", "IPSec method")
        expect(typed(ipsec, "LocalIdentifierType", str) == "KeyID", "LocalIdentifierType")
        result.update(user=typed(ppp, "AuthName", str), password=typed(ppp, "AuthPassword", str),
                      server=typed(ppp, "CommRemoteAddress", str),
                      secret=typed(ipsec, "SharedSecret", bytes).decode("utf-8"))
    elif kind == "IPSec":
        ipsec = typed(vpn, "IPSec", dict)
        expect(typed(ipsec, "AuthenticationMethod", str) == "SharedSecret", "IPSec method")
        expect(typed(ipsec, "XAuthEnabled", int) == 1, "XAuth is off")
        # A group name would make the device use aggressive mode.
        expect("LocalIdentifier" not in ipsec, "a group name (aggressive mode)")
        result.update(user=typed(ipsec, "XAuthName", str),
                      password=typed(ipsec, "XAuthPassword", str),
                      server=typed(ipsec, "RemoteAddress", str),
                      secret=typed(ipsec, "SharedSecret", bytes).decode("utf-8"))
    elif kind == "IKEv2":
        ikev2 = typed(vpn, "IKEv2", dict)
        expect(typed(ikev2, "AuthenticationMethod", str) == "None", "IKEv2 method")
        expect(typed(ikev2, "ExtendedAuthEnabled", int) == 1, "EAP is off")
        expect("SharedSecret" not in ikev2, "a shared secret in an EAP payload")
        result.update(user=typed(ikev2, "AuthName", str),
                      password=typed(ikev2, "AuthPassword", str),
                      server=typed(ikev2, "RemoteAddress", str),
                      identifier=typed(ikev2, "RemoteIdentifier", str))
        expect(len(content) == 2, "no CA payload")
        ca = content[1]
        expect(typed(ca, "PayloadType", str) == "com.apple.security.root", "not a root payload")
        expect(typed(ca, "PayloadVersion", int) == 1, "CA payload version")
        uuids.append(str(uuid.UUID(typed(ca, "PayloadUUID", str))))
        identifiers.append(typed(ca, "PayloadIdentifier", str))
        typed(ca, "PayloadCertificateFileName", str)
        result["ca"] = certificate_pem(typed(ca, "PayloadContent", bytes))
    else:
        raise Fault("VPNType %s" % kind)
    for identifier in identifiers[1:]:
        expect(identifier.startswith(identifiers[0] + "."), "payload identifier not nested")
    expect(len(set(uuids)) == len(uuids), "two payloads share a UUID")
    result.update(uuids=uuids, identifiers=identifiers)
    if "DNS" in vpn:
        dns = typed(vpn, "DNS", dict)
        result["dns"] = strings(dns, "ServerAddresses")
        if "SearchDomains" in dns:
            result["domains"] = strings(dns, "SearchDomains")
    return result


def sswan(path):
    with open(path, encoding="utf-8") as f:
        profile = json.load(f)
    expect(typed(profile, "type", str) == "ikev2-eap", "type")
    remote = typed(profile, "remote", dict)
    local = typed(profile, "local", dict)
    return {
        "uuid": str(uuid.UUID(typed(profile, "uuid", str))),
        "name": typed(profile, "name", str),
        "server": typed(remote, "addr", str),
        "identifier": typed(remote, "id", str),
        "ca": certificate_pem(base64.b64decode(typed(remote, "cert", str), validate=True)),
        "user": typed(local, "eap_id", str),
        "keys": sorted(profile) + sorted("remote." + k for k in remote) + sorted("local." + k for k in local),
    }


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
    secrets = groups.get("vpn-secrets", {})
    result = {
        "id": keyfile_value(groups["connection"]["id"]),
        "uuid": groups["connection"]["uuid"],
        "type": groups["connection"]["type"],
        "service-type": vpn.get("service-type"),
        "user": keyfile_value(vpn.get("user", "")),
        "password-flags": vpn.get("password-flags"),
        "password": keyfile_value(secrets.get("password", "")),
        "dns": keyfile_list(groups.get("ipv4", {}).get("dns", "")),
        "domains": keyfile_list(groups.get("ipv4", {}).get("dns-search", "")),
    }
    if vpn.get("service-type") == "org.freedesktop.NetworkManager.strongswan":
        certificate = keyfile_value(vpn.get("certificate", ""))
        expect(certificate.startswith("/"), "the CA file is not named by an absolute path")
        with open(certificate) as f:
            ca = f.read()
        result.update({"address": keyfile_value(vpn.get("address", "")),
                       "remote-identity": keyfile_value(vpn.get("remote-identity", "")),
                       "method": vpn.get("method"), "virtual": vpn.get("virtual"),
                       "certificate": certificate, "ca": ca})
        return result
    # NetworkManager-l2tp keeps the shared secret among the secrets since 1.20.
    expect("ipsec-psk" not in vpn, "the shared secret outside the secrets")
    psk = secrets.get("ipsec-psk", "")
    expect(psk.startswith("0s"), "the shared secret is not in base64 form")
    result.update({"gateway": keyfile_value(vpn.get("gateway", "")),
                   "ipsec-enabled": vpn.get("ipsec-enabled"),
                   "ipsec-psk-flags": vpn.get("ipsec-psk-flags"),
                   "secret": base64.b64decode(psk[2:]).decode("utf-8")})
    return result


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
    """The fields up to the first blank line after them; what follows (the CA to
    install) as it stands."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    end = lines.index("", 3) if "" in lines[3:] else len(lines)
    fields = [line.split(": ", 1) for line in lines[3:end]]
    expect(all(len(field) == 2 for field in fields), "a field without a value")
    return {"heading": lines[:2], "fields": fields, "after": "\n".join(lines[end + 1:])}


def main():
    kind, path = sys.argv[1], sys.argv[2]
    try:
        result = {"mobileconfig": mobileconfig, "nmconnection": nmconnection, "ps1": ps1,
                  "text": text, "sswan": sswan}[kind](path)
    except (Fault, KeyError, ValueError, OSError, plistlib.InvalidFileException) as fault:
        print("fault: %s" % fault)
        return 1
    print(json.dumps(result, sort_keys=True, ensure_ascii=False))
    return 0


if __name__ == "__main__":
    sys.exit(main())
