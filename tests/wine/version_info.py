#!/usr/bin/python3
"""Prints a Windows program's VERSIONINFO resource, as GetFileVersionInfoW
and VerQueryValueW would give it: "Fixed=a.b.c.d" (FILEVERSION),
"Translation=LLLL:CCCC", then "Name=Value" for each string of each table.

Usage: version_info.py FILE.exe [LANGUAGE]   (reads the resource with wrestool;
the programs carry one in 2052, Chinese (PRC), and one in 1033, English;
without LANGUAGE, the first)
"""
import struct
import subprocess
import sys


def read_block(data, offset):
    """One VS_VERSIONINFO node: (key, value bytes, value type, children, end)."""
    length, value_length, value_type = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    pos = offset + 6
    key_end = pos
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[pos:key_end].decode("utf-16-le")
    pos = (key_end + 2 + 3) & ~3
    # wValueLength counts UTF-16 units for text values, bytes otherwise.
    size = value_length * 2 if value_type == 1 else value_length
    value = data[pos:pos + size]
    pos = (pos + size + 3) & ~3
    children = []
    while pos < end:
        child = read_block(data, pos)
        children.append(child)
        pos = (child[4] + 3) & ~3
    return key, value, value_type, children, end


def main():
    language = ["--language=" + sys.argv[2]] if len(sys.argv) > 2 else []
    raw = subprocess.run(["wrestool", "--raw", "-x", "--type=16"] + language + [sys.argv[1]],
                         check=True, capture_output=True).stdout
    if not raw:
        sys.exit("no VERSIONINFO resource in " + sys.argv[1])
    key, fixed, _, children, _ = read_block(raw, 0)
    if key != "VS_VERSION_INFO":
        sys.exit("not a VERSIONINFO resource")
    signature, _, ms, ls = struct.unpack_from("<IIII", fixed)
    if signature != 0xFEEF04BD:
        sys.exit("VS_FIXEDFILEINFO signature missing")
    print("Fixed=%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF))
    for name, _, _, tables, _ in children:
        for table, value, _, strings, _ in tables:
            if name == "VarFileInfo" and table == "Translation":
                language, codepage = struct.unpack_from("<HH", value)
                print("Translation=%04X:%04X" % (language, codepage))
            for string_name, text, _, _, _ in strings:
                print("%s=%s" % (string_name, text.decode("utf-16-le").rstrip("\0")))


if __name__ == "__main__":
    main()
