#!/usr/bin/env python3
"""Writes the Unicode tables the C++ code needs, from Python's unicodedata.

- Simple lower-case mapping: every scalar value whose str.lower() is one other scalar value.
- Full lower-case mapping: the scalar values whose str.lower() is several scalar values.
- Letters and numbers: the ranges of scalar values whose general category is L* or N*.
Output: one C++ fragment with sorted arrays, included by piattaforma/unicode.cpp.
"""
import sys
import unicodedata


def scalari():
    for c in range(0x110000):
        if not 0xD800 <= c <= 0xDFFF:
            yield c


def intervalli(predicato):
    uscita = []
    for c in scalari():
        if not predicato(c):
            continue
        if uscita and uscita[-1][1] == c - 1:
            uscita[-1][1] = c
        else:
            uscita.append([c, c])
    return uscita


def main() -> None:
    coppie = []
    multiple = []
    for c in scalari():
        minuscola = chr(c).lower()
        if len(minuscola) == 1 and ord(minuscola) != c:
            coppie.append((c, ord(minuscola)))
        elif len(minuscola) > 1:
            multiple.append((c, minuscola))
    lettere = intervalli(lambda c: unicodedata.category(chr(c))[0] in "LN")

    righe = [f"// Generated from Python's unicodedata {unicodedata.unidata_version}; do not edit.",
             "inline constexpr CoppiaMinuscola minuscole[] = {"]
    righe += [f"    {{0x{a:X}, 0x{b:X}}}," for a, b in coppie]
    righe.append("};")
    righe.append("inline constexpr MinuscolaMultipla minuscole_multiple[] = {")
    for c, testo in multiple:
        assert len(testo) <= 3
        valori = ", ".join(f"0x{ord(x):X}" for x in testo)
        righe.append(f"    {{0x{c:X}, {{{valori}}}, {len(testo)}}},")
    righe.append("};")
    righe.append("inline constexpr IntervalloCaratteri lettere_e_numeri[] = {")
    righe += [f"    {{0x{a:X}, 0x{b:X}}}," for a, b in lettere]
    righe.append("};")
    with open(sys.argv[1], "w", encoding="utf-8") as uscita:
        uscita.write("\n".join(righe) + "\n")


if __name__ == "__main__":
    main()
