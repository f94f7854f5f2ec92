#!/usr/bin/python3
"""Prints a Windows program's string table in one language, as LoadStringW
gives it: "ID=text" for each string, in UTF-8.

Usage: string_table.py FILE.exe LANGUAGE   (LANGUAGE e.g. 2052; reads with wrestool)
"""
import re
import struct
import subprocess
import sys

exe, language = sys.argv[1], sys.argv[2]
listing = subprocess.run(["wrestool", "-l", exe], check=True, capture_output=True, text=True).stdout
blocks = re.findall(r"--type=6 --name=(\d+) --language=%s\b" % language, listing)
for block in map(int, blocks):
    raw = subprocess.run(["wrestool", "--raw", "-x", "--type=6", "--name=%d" % block, "--language=%s" % language, exe],
                         check=True, capture_output=True).stdout
    # A block holds strings (block - 1) * 16 to block * 16 - 1, each a
    # count of UTF-16 units and the units.
    pos = 0
    for index in range(16):
        (length,) = struct.unpack_from("<H", raw, pos)
        pos += 2
        if length:
            print("%d=%s" % ((block - 1) * 16 + index, raw[pos:pos + 2 * length].decode("utf-16-le")))
        pos += 2 * length
