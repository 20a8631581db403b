#!/usr/bin/env python3
"""The plug-in state inside the Standalone's settings file (JUCE's PropertiesFile
in XML): the "filterState" value is JUCE's base64 of our state blob (magic,
length, XML text).

    standalone_settings.py write FILE THRESH [DEVICE]
                                                a settings file holding a state with this threshold
                                                (and, given, the ALSA output device of that name)
    standalone_settings.py thresh FILE          prints the stored threshold (normalised)
"""
import struct
import sys
import xml.etree.ElementTree as ET

TABLE = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
MAGIC = 0x21324356


def encode(data):
    bits = int.from_bytes(data, "little")
    count = len(data) * 8 // 6 + 1
    return f"{len(data)}." + "".join(TABLE[(bits >> (6 * i)) & 63] for i in range(count))


def decode(text):
    size, _, chars = text.partition(".")
    bits = 0
    for i, c in enumerate(chars):
        bits |= TABLE.index(c) << (6 * i)
    size = int(size)
    return (bits & ((1 << (8 * size)) - 1)).to_bytes(size, "little")


def write(path, thresh, device=None):
    text = f'<PluginState thresh="{thresh}"/>'.encode()
    blob = struct.pack("<Ii", MAGIC, len(text)) + text + b"\0"
    root = ET.Element("PROPERTIES")
    ET.SubElement(root, "VALUE", name="filterState", val=encode(blob))
    if device is not None:
        setup = ET.Element("DEVICESETUP", deviceType="ALSA", audioOutputDeviceName=device, audioInputDeviceName="")
        ET.SubElement(root, "VALUE", name="audioSetup", val=ET.tostring(setup, encoding="unicode"))
    ET.SubElement(root, "VALUE", name="kept", val="yes")
    ET.ElementTree(root).write(path, encoding="UTF-8", xml_declaration=True)


def thresh(path):
    try:
        root = ET.parse(path).getroot()
    except (OSError, ET.ParseError) as error:
        sys.exit(f"not a settings file: {error}")
    if root.tag != "PROPERTIES":
        sys.exit("not a settings file")
    for value in root.iter("VALUE"):
        if value.get("name") == "filterState":
            blob = decode(value.get("val"))
            magic, length = struct.unpack_from("<Ii", blob)
            if magic != MAGIC:
                sys.exit("not a state blob")
            state = ET.fromstring(blob[8:8 + length])
            print(state.get("thresh"))
            return
    sys.exit("no plug-in state")


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(*sys.argv[2:5])
    else:
        thresh(sys.argv[2])
