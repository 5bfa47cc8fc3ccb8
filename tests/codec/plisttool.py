#!/usr/bin/env python3
"""Independent reader and writer of property lists for the codec tests.

  plisttool.py dump FILE           print the property list in FILE as canonical JSON
  plisttool.py make xml|binary IN OUT  read canonical JSON from IN, write it to OUT
  plisttool.py archive FILE        check FILE as a keyed archive, print its root as
                                   canonical JSON and its object table statistics

Canonical JSON: dictionaries with sorted keys, strings, integers, booleans, reals
as {"$real": x}, data as {"$data": "hex"}, dates as {"$date": seconds since 2001},
UIDs as {"$uid": n}, null as null.
"""
import datetime
import json
import plistlib
import sys

EPOCH = datetime.datetime(2001, 1, 1)


def to_json(value):
    if isinstance(value, bool) or value is None or isinstance(value, (int, str)):
        return value
    if isinstance(value, float):
        return {"$real": value}
    if isinstance(value, bytes):
        return {"$data": value.hex().upper()}
    if isinstance(value, datetime.datetime):
        return {"$date": (value - EPOCH).total_seconds()}
    if isinstance(value, plistlib.UID):
        return {"$uid": value.data}
    if isinstance(value, list):
        return [to_json(v) for v in value]
    if isinstance(value, dict):
        return {k: to_json(v) for k, v in value.items()}
    raise TypeError(type(value))


def from_json(value):
    if isinstance(value, list):
        return [from_json(v) for v in value]
    if isinstance(value, dict):
        if "$real" in value:
            return float(value["$real"])
        if "$data" in value:
            return bytes.fromhex(value["$data"])
        if "$date" in value:
            return EPOCH + datetime.timedelta(seconds=value["$date"])
        if "$uid" in value:
            return plistlib.UID(value["$uid"])
        return {k: from_json(v) for k, v in value.items()}
    return value


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def decode_archive(objects, index, path=()):
    """Decode an object of a keyed archive the way the format defines it."""
    if index == 0:
        return None
    if index in path:
        fail("cycle at object %d" % index)
    obj = objects[index]
    if not isinstance(obj, dict):
        if isinstance(obj, (list, plistlib.UID)) or obj is None:
            fail("object %d stands alone but is %r" % (index, type(obj)))
        return to_json(obj)
    record = objects[obj["$class"].data]
    name = record["$classname"]
    if not isinstance(record["$classes"], list) or record["$classes"][0] != name:
        fail("bad class record for %s" % name)
    path = path + (index,)
    if name in ("NSDictionary", "NSMutableDictionary"):
        keys = [decode_archive(objects, u.data, path) for u in obj["NS.keys"]]
        values = [decode_archive(objects, u.data, path) for u in obj["NS.objects"]]
        if not all(isinstance(k, str) for k in keys):
            fail("non-string key")
        return dict(zip(keys, values))
    if name in ("NSArray", "NSMutableArray"):
        return [decode_archive(objects, u.data, path) for u in obj["NS.objects"]]
    if name in ("NSString", "NSMutableString"):
        return obj["NS.string"]
    if name == "NSDate":
        return {"$date": obj["NS.time"]}
    if name == "NSNull":
        return None
    fail("unknown class " + name)


def archive(path):
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(b"bplist00"):
        fail("not a binary property list")
    top = plistlib.loads(data)
    if top.get("$archiver") != "NSKeyedArchiver" or top.get("$version") != 100000:
        fail("bad archive header")
    objects = top["$objects"]
    if objects[0] != "$null":
        fail("$objects[0] is not $null")
    for obj in objects[1:]:
        if isinstance(obj, dict):
            for value in obj.values():
                refs = value if isinstance(value, list) else [value]
                for ref in refs:
                    if isinstance(ref, plistlib.UID) and ref.data >= len(objects):
                        fail("UID out of range")
    strings = [o for o in objects if isinstance(o, str)]
    classes = [o["$classname"] for o in objects if isinstance(o, dict) and "$classname" in o]
    root = top["$top"]["root"]
    print(json.dumps({
        "root": decode_archive(objects, root.data),
        "topKeys": sorted(top["$top"].keys()),
        "duplicateStrings": len(strings) - len(set(strings)),
        "duplicateClasses": len(classes) - len(set(classes)),
        "classes": sorted(set(classes)),
    }, sort_keys=True))


def main():
    command = sys.argv[1]
    if command == "dump":
        with open(sys.argv[2], "rb") as f:
            print(json.dumps(to_json(plistlib.load(f)), sort_keys=True))
    elif command == "make":
        fmt = plistlib.FMT_XML if sys.argv[2] == "xml" else plistlib.FMT_BINARY
        with open(sys.argv[3]) as f:
            value = from_json(json.load(f))
        with open(sys.argv[4], "wb") as f:
            plistlib.dump(value, f, fmt=fmt, sort_keys=True)
    elif command == "archive":
        archive(sys.argv[2])
    else:
        fail("unknown command")


if __name__ == "__main__":
    main()
