#!/usr/bin/env python3
"""Plug-in states for the host tests: writes a state set away from the defaults as a VST3 preset
file or an LV2 preset bundle, and reads the plug-in's state back out of a saved Ardour session.

  plugin_state.py vstpreset CLASS_ID FILE     the state as a .vstpreset for the given class ID
  plugin_state.py lv2preset URI FOLDER        the state as an LV2 preset bundle labelled "Roundtrip"
  plugin_state.py session VST3|LV2 FOLDER     the state Ardour saved in a session folder, summarised

A summary has one line per fact, sorted: "param ID VALUE", "active SLOT", "other ID VALUE",
"map CHANNEL CC PARAM", "program N".
"""
import base64
import pathlib
import re
import struct
import sys
import xml.etree.ElementTree as ET

# Away from the defaults: several parameters, slot B active with A stored, one MIDI mapping.
STATE = """<?xml version="1.0" encoding="UTF-8"?>
<Aurolen program="3">
  <PARAM id="direction" value="-60.0"/>
  <PARAM id="height" value="30.0"/>
  <PARAM id="orbit" value="0.0"/>
  <PARAM id="sync" value="1.0"/>
  <PARAM id="room" value="0.0"/>
  <PARAM id="focus" value="0.5"/>
  <PARAM id="mix" value="0.75"/>
  <PARAM id="input" value="0.0"/>
  <PARAM id="output" value="-6.0"/>
  <PARAM id="bypass" value="0.0"/>
  <MIDI_MAPPINGS>
    <MAP cc="21" ch="2" param="height"/>
  </MIDI_MAPPINGS>
  <COMPARE active="B">
    <OTHER preset="program:0">
      <P id="direction" v="0.75"/>
      <P id="height" v="0.5"/>
      <P id="orbit" v="0.0"/>
      <P id="sync" v="1.0"/>
      <P id="room" v="0.0"/>
      <P id="focus" v="1.0"/>
      <P id="mix" v="1.0"/>
      <P id="input" v="0.5"/>
      <P id="output" v="0.5"/>
      <P id="bypass" v="0.0"/>
    </OTHER>
  </COMPARE>
</Aurolen>
"""

MAGIC = 0x21324356  # the framework's binary XML envelope
JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def envelope(text):
    data = text.encode("utf-8") + b"\0"
    return struct.pack("<II", MAGIC, len(data)) + data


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


def vstpreset(class_id, path):
    # Header, one component-state chunk, and the chunk list (Steinberg's preset file layout).
    state = envelope(STATE)
    header = b"VST3" + struct.pack("<i", 1) + class_id.encode("ascii")
    list_offset = len(header) + 8 + len(state)
    chunks = b"List" + struct.pack("<i", 1) + b"Comp" + struct.pack("<qq", len(header) + 8, len(state))
    pathlib.Path(path).parent.mkdir(parents=True, exist_ok=True)
    pathlib.Path(path).write_bytes(header + struct.pack("<q", list_offset) + state + chunks)


def lv2preset(uri, folder):
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    prefixes = ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n")
    (folder / "manifest.ttl").write_text(
        prefixes + "<roundtrip.ttl> a pset:Preset ;\n\tlv2:appliesTo <%s> ;\n"
        "\trdfs:seeAlso <roundtrip.ttl> .\n" % uri)
    (folder / "roundtrip.ttl").write_text(
        prefixes + "<roundtrip.ttl> a pset:Preset ;\n\tlv2:appliesTo <%s> ;\n\trdfs:label \"Roundtrip\" ;\n"
        "\tstate:state [\n\t\t<%s:StateString> \"%s\"\n\t] .\n" % (uri, uri, juce_base64(envelope(STATE))))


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


def session_state(fmt, folder):
    folder = pathlib.Path(folder)
    if fmt == "VST3":
        chunks = []
        for session in folder.glob("*.ardour"):
            chunks += [c.text for c in ET.parse(session).iter("chunk") if c.text]
        if len(chunks) != 1:
            raise SystemExit("expected one VST3 chunk in the session, found %d" % len(chunks))
        return unwrap(base64.b64decode(chunks[0]))
    # Ardour writes each LV2 save into a new numbered folder; the newest one holds the state.
    states = sorted(folder.glob("plugins/*/state*/state.ttl"), key=lambda p: p.stat().st_mtime)
    if not states:
        raise SystemExit("no LV2 state in the session")
    found = re.search(r'StateString>\s+"([^"]+)"', states[-1].read_text())
    if not found:
        raise SystemExit("the LV2 state holds no plug-in state")
    return unwrap(from_juce_base64(found.group(1)))


def main(args):
    if args[0] == "vstpreset":
        vstpreset(args[1], args[2])
    elif args[0] == "lv2preset":
        lv2preset(args[1], args[2])
    elif args[0] == "session":
        print(summary(session_state(args[1], args[2])))
    elif args[0] == "expected":
        print(summary(STATE))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
