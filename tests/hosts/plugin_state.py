#!/usr/bin/env python3
"""Plug-in states in saved Ardour sessions, for the host tests.

  plugin_state.py session VST3|LV2 FOLDER     the plug-in state Ardour saved in a session folder
  plugin_state.py extend VST3|LV2 FOLDER      adds what only the plug-in's own window can set (slot
                                              B active with A stored, a MIDI mapping) to that state

Both print the state summarised.

A summary has one line per fact, sorted: "param ID VALUE", "active SLOT", "other ID VALUE",
"map CHANNEL CC PARAM", "program N".
"""
import base64
import pathlib
import re
import struct
import sys
import xml.etree.ElementTree as ET

# What the editor alone sets: slot B active with slot A stored, and one MIDI mapping.
MAPPING = '<MIDI_MAPPINGS><MAP cc="21" ch="2" param="height"/></MIDI_MAPPINGS>'
OTHER = {"direction": 0.75, "height": 0.5, "orbit": 0.0, "sync": 1.0, "room": 0.0,
         "focus": 1.0, "mix": 1.0, "input": 0.5, "output": 0.5, "bypass": 0.0}

MAGIC = 0x21324356  # the framework's binary XML envelope
JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def envelope(text):
    # As the framework writes it: the length leaves out the terminating NUL.
    data = text.encode("utf-8")
    return struct.pack("<II", MAGIC, len(data)) + data + b"\0"


def unwrap(blob):
    at = blob.find(struct.pack("<I", MAGIC))
    if at < 0:
        raise SystemExit("no plug-in state in the saved data")
    length = struct.unpack_from("<I", blob, at + 4)[0]
    return blob[at + 8:at + 8 + length].rstrip(b"\0").decode("utf-8")


# JUCE's own base64 (MemoryBlock::toBase64Encoding): "size." then 6-bit groups, least
# significant bits first, from its own alphabet. The LV2 wrapper stores the state this way.
def juce_base64(data):
    n = int.from_bytes(data, "little")
    chars = (len(data) * 8 + 5) // 6
    return "%d.%s" % (len(data), "".join(JUCE_BASE64[(n >> (6 * i)) & 63] for i in range(chars)))


def from_juce_base64(text):
    size, _, chars = text.partition(".")
    n = 0
    for i, c in enumerate(chars):
        n |= JUCE_BASE64.index(c) << (6 * i)
    size = int(size)
    return (n & ((1 << (8 * size)) - 1)).to_bytes(size, "little")


def summary(text):
    root = ET.fromstring(text)
    lines = ["program %s" % root.get("program")]
    for p in root.findall("PARAM"):
        lines.append("param %s %.4f" % (p.get("id"), float(p.get("value"))))
    for m in root.findall("MIDI_MAPPINGS/MAP"):
        lines.append("map %s %s %s" % (m.get("ch"), m.get("cc"), m.get("param")))
    compare = root.find("COMPARE")
    if compare is not None:
        lines.append("active %s" % compare.get("active"))
        for p in compare.findall("OTHER/P"):
            lines.append("other %s %.4f" % (p.get("id"), float(p.get("v"))))
    return "\n".join(sorted(lines))


def ardour_file(folder):
    sessions = list(pathlib.Path(folder).glob("*.ardour"))
    if len(sessions) != 1:
        raise SystemExit("expected one .ardour file in the session, found %d" % len(sessions))
    return sessions[0]


def vst3_chunk(folder):
    tree = ET.parse(ardour_file(folder))
    chunks = [c for c in tree.iter("chunk") if c.text]
    if len(chunks) != 1:
        raise SystemExit("expected one VST3 chunk in the session, found %d" % len(chunks))
    return tree, chunks[0]


def lv2_state_file(folder):
    # Ardour writes each LV2 save into a new numbered folder; the newest one holds the state.
    states = sorted(pathlib.Path(folder).glob("plugins/*/state*/state.ttl"), key=lambda p: p.stat().st_mtime)
    if not states:
        raise SystemExit("no LV2 state in the session")
    return states[-1]


LV2_STATE = re.compile(r'(StateString>\s+")([^"]+)(")')


def session_state(fmt, folder):
    if fmt == "VST3":
        return unwrap(base64.b64decode(vst3_chunk(folder)[1].text))
    found = LV2_STATE.search(lv2_state_file(folder).read_text())
    if not found:
        raise SystemExit("the LV2 state holds no plug-in state")
    return unwrap(from_juce_base64(found.group(2)))


def vst3_stream_with(stream, state):
    # Steinberg's preset stream: header, chunks, chunk list. The component chunk starts with the
    # plug-in's state; whatever follows it (the framework's private data) is kept.
    list_offset = struct.unpack_from("<q", stream, 40)[0]
    count = struct.unpack_from("<i", stream, list_offset + 4)[0]
    entries = [struct.unpack_from("<4sqq", stream, list_offset + 8 + 20 * i) for i in range(count)]
    body, table = b"", []
    for ident, offset, size in entries:
        data = stream[offset:offset + size]
        if ident == b"Comp":
            length = struct.unpack_from("<I", data, 4)[0]
            data = state + data[8 + length:]
        table.append((ident, 48 + len(body), len(data)))
        body += data
    chunks = b"List" + struct.pack("<i", len(table)) + b"".join(struct.pack("<4sqq", *t) for t in table)
    return stream[:40] + struct.pack("<q", 48 + len(body)) + body + chunks


def extend(fmt, folder):
    root = ET.fromstring(session_state(fmt, folder))
    for old in root.findall("MIDI_MAPPINGS") + root.findall("COMPARE"):
        root.remove(old)
    root.append(ET.fromstring(MAPPING))
    compare = ET.SubElement(root, "COMPARE", active="B")
    other = ET.SubElement(compare, "OTHER", preset="program:0")
    for pid, value in OTHER.items():
        ET.SubElement(other, "P", id=pid, v=repr(value))
    text = ET.tostring(root, encoding="unicode")
    state = envelope(text)
    if fmt == "VST3":
        tree, chunk = vst3_chunk(folder)
        chunk.text = base64.b64encode(vst3_stream_with(base64.b64decode(chunk.text), state)).decode("ascii")
        tree.write(ardour_file(folder), encoding="UTF-8", xml_declaration=True)
    else:
        path = lv2_state_file(folder)
        path.write_text(LV2_STATE.sub(lambda m: m.group(1) + juce_base64(state) + m.group(3), path.read_text(), count=1))
    return text


def main(args):
    if len(args) == 3 and args[0] == "session":
        print(summary(session_state(args[1], args[2])))
    elif len(args) == 3 and args[0] == "extend":
        print(summary(extend(args[1], args[2])))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
