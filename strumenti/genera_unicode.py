#!/usr/bin/env python3
"""Writes the Unicode tables the C++ code needs, from Python's unicodedata.

Simple lower-case mapping: every scalar value whose str.lower() is one other scalar value.
Output: a C++ fragment with a sorted array of {from, to} pairs.
"""
import sys
import unicodedata


def main() -> None:
    coppie = []
    for c in range(0x110000):
        if 0xD800 <= c <= 0xDFFF:
            continue
        minuscola = chr(c).lower()
        if len(minuscola) == 1 and ord(minuscola) != c:
            coppie.append((c, ord(minuscola)))
    righe = [f"// Generated from Python's unicodedata {unicodedata.unidata_version}; do not edit.",
             "inline constexpr CoppiaMinuscola minuscole[] = {"]
    righe += [f"    {{0x{a:X}, 0x{b:X}}}," for a, b in coppie]
    righe.append("};")
    with open(sys.argv[1], "w", encoding="utf-8") as uscita:
        uscita.write("\n".join(righe) + "\n")


if __name__ == "__main__":
    main()
