#!/usr/bin/env python3
"""Writes the dispatcher's command table from app/comandi/comandi.json.

Usage: genera_comandi.py COMANDI_JSON USCITA_INC

The output is a C++ fragment, included inside namespace vrk::comandi after the row types of
app/comandi/tabella.hpp: one constant array of rows, in the file's order, with the arguments
and records of each command as constant arrays of their own. The file is checked first, so a
bad edit fails the build with a message that names the command.
"""
import json
import re
import sys

TIPI = {
    "testo": "Tipo::Testo",
    "booleano": "Tipo::Booleano",
    "numero": "Tipo::Numero",
    "lista_testi": "Tipo::ListaTesti",
    "lista_record": "Tipo::ListaRecord",
    "oggetto": "Tipo::Oggetto",
    "naturale": "Tipo::Naturale",
    "valore": "Tipo::Valore",
}
MODI = {"sync": "Modo::Sync", "task": "Modo::Task"}
RECORD = {
    "pannello_accesso": "Record::PannelloAccesso",
    "autorizzazione": "Record::Autorizzazione",
    "outlook_accesso": "Record::OutlookAccesso",
    "chat": "Record::Chat",
    "aggiornamento": "Record::Aggiornamento",
}
NOME = re.compile(r"^[a-z][a-z_]*$")
CHIAVE = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")


class ErroreTabella(Exception):
    pass


def controlla(comandi):
    visti = set()
    for comando in comandi:
        nome = comando.get("nome")
        if not isinstance(nome, str) or not NOME.match(nome):
            raise ErroreTabella(f"nome non valido: {nome!r}")
        if nome in visti:
            raise ErroreTabella(f"{nome}: nome ripetuto")
        visti.add(nome)
        if comando.get("modo") not in MODI:
            raise ErroreTabella(f"{nome}: modo deve essere sync o task")
        chiavi = set()
        for argomento in comando.get("argomenti", []):
            chiave = argomento.get("chiave")
            if not isinstance(chiave, str) or not CHIAVE.match(chiave):
                raise ErroreTabella(f"{nome}: chiave non valida {chiave!r}")
            if chiave in chiavi:
                raise ErroreTabella(f"{nome}: chiave ripetuta {chiave}")
            chiavi.add(chiave)
            if argomento.get("tipo") not in TIPI:
                raise ErroreTabella(f"{nome}.{chiave}: tipo sconosciuto {argomento.get('tipo')!r}")
            if not isinstance(argomento.get("facoltativo"), bool):
                raise ErroreTabella(f"{nome}.{chiave}: facoltativo deve essere true o false")
            campi = argomento.get("campi")
            if (campi is not None) != (argomento["tipo"] == "lista_record"):
                raise ErroreTabella(f"{nome}.{chiave}: campi va dato per una lista_record e solo per quella")
            if campi is not None and not all(isinstance(c, str) and CHIAVE.match(c) for c in campi):
                raise ErroreTabella(f"{nome}.{chiave}: campi deve essere una lista di chiavi")
        record = comando.get("record", [])
        for r in record:
            if r not in RECORD:
                raise ErroreTabella(f"{nome}: record sconosciuto {r!r}")
        if len(set(record)) != len(record):
            raise ErroreTabella(f"{nome}: record ripetuto")


def cpp_testo(t):
    return json.dumps(t, ensure_ascii=True)


def genera(comandi):
    righe = ["// Generated from app/comandi/comandi.json by strumenti/comandi/genera_comandi.py; do not edit.", ""]
    voci = []
    for comando in comandi:
        nome = comando["nome"]
        argomenti = comando.get("argomenti", [])
        record = comando.get("record", [])
        for argomento in argomenti:
            if "campi" in argomento:
                campi = ", ".join(cpp_testo(c) for c in argomento["campi"])
                righe.append(f"inline constexpr std::string_view campi_{nome}_{argomento['chiave']}[] = {{{campi}}};")
        if argomenti:
            parti = []
            for a in argomenti:
                campi = f"campi_{nome}_{a['chiave']}" if "campi" in a else "{}"
                presenza = "true" if a["facoltativo"] else "false"
                parti.append(f"{{{cpp_testo(a['chiave'])}, {TIPI[a['tipo']]}, {presenza}, {campi}}}")
            righe.append(f"inline constexpr Argomento argomenti_{nome}[] = {{{', '.join(parti)}}};")
        if record:
            righe.append(f"inline constexpr Record record_{nome}[] = {{{', '.join(RECORD[r] for r in record)}}};")
        voce_argomenti = f"argomenti_{nome}" if argomenti else "{}"
        voce_record = f"record_{nome}" if record else "{}"
        voci.append(f"    Comando{{{cpp_testo(nome)}, {MODI[comando['modo']]}, {voce_argomenti}, {voce_record}}},")
    righe.append("")
    righe.append(f"inline constexpr std::array<Comando, {len(comandi)}> comandi = {{{{")
    righe += voci
    righe.append("}};")
    return "\n".join(righe) + "\n"


def main():
    if len(sys.argv) != 3:
        sys.exit("uso: genera_comandi.py COMANDI_JSON USCITA_INC")
    with open(sys.argv[1], encoding="utf-8") as ingresso:
        tabella = json.load(ingresso)
    comandi = tabella.get("comandi")
    if not isinstance(comandi, list) or not comandi:
        sys.exit(f"{sys.argv[1]}: manca la lista comandi")
    try:
        controlla(comandi)
    except ErroreTabella as e:
        sys.exit(f"{sys.argv[1]}: {e}")
    with open(sys.argv[2], "w", encoding="utf-8") as uscita:
        uscita.write(genera(comandi))


if __name__ == "__main__":
    main()
