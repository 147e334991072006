#!/usr/bin/env python3
# A fake outside program driven by a scenario: the Python interpreter of the Kit's scripts
# (VRK_PYTHON names this file; it never runs the script it is given) or, under a name that begins
# with "claude", Claude Code's `mcp` commands (anything else goes on to the fake claude beside it).
#
# The words of a call: for the interpreter, the script's file name and then its arguments
# ("collega_whatsapp.py verifica --json"); for claude, its arguments ("mcp get higgsfield").
#
# Environment:
#   FINTO_SCENARIO  a JSON file {"<words>": action, ...}; the longest key whose words begin the
#                   call's words gives the action; a list gives its items to successive calls
#                   (the last one repeats). Without a match: nothing printed, exit 0.
#   FINTO_REGISTRO  a file to which one JSON line is appended per call:
#                   {"argv": [...], "cartella": "<cwd>", "ambiente": {...}, "terminale": bool}
#                   and, for an action that asks, {"risposta": "<the line read>"}
#
# An action, every member optional, done in this order:
#   "dormi": S          sleep S seconds first
#   "stampa": "text"    printed on standard output as it is
#   "errori": "text"    printed on standard error
#   "chiedi": "prompt"  printed, then one line read from standard input (recorded)
#   "scrivi": {"relative/path": "content"}  files written under the working folder
#   "registra": true    (claude) the server entry written into ~/.claude.json
#   "togli": true       (claude) the server entry removed from ~/.claude.json
#   "attendi": S        sleep S seconds before exiting (a sign-in that waits)
#   "codice": N         the exit code (default 0)
import json
import os
import sys
import time

ENDPOINT = "https://mcp.higgsfield.ai/mcp"


def registra(voce):
    registro = os.environ.get("FINTO_REGISTRO")
    if registro:
        with open(registro, "a", encoding="utf-8") as f:
            f.write(json.dumps(voce, ensure_ascii=False) + "\n")


def azione_per(parole):
    file = os.environ.get("FINTO_SCENARIO")
    if not file:
        return {}
    with open(file, encoding="utf-8") as f:
        scenario = json.load(f)
    migliore = None
    for chiave in scenario:
        pezzi = chiave.split()
        if parole[: len(pezzi)] == pezzi and (migliore is None or len(pezzi) > len(migliore.split())):
            migliore = chiave
    if migliore is None:
        return {}
    azione = scenario[migliore]
    if not isinstance(azione, list):
        return azione
    conta_file = file + ".conta"
    conte = {}
    if os.path.exists(conta_file):
        with open(conta_file, encoding="utf-8") as f:
            conte = json.load(f)
    n = conte.get(migliore, 0)
    conte[migliore] = n + 1
    with open(conta_file, "w", encoding="utf-8") as f:
        json.dump(conte, f)
    return azione[min(n, len(azione) - 1)]


def cambia_claude_json(aggiungi):
    percorso = os.path.join(os.environ.get("HOME", ""), ".claude.json")
    try:
        with open(percorso, encoding="utf-8") as f:
            dati = json.load(f)
    except (OSError, ValueError):
        dati = {}
    server = dati.setdefault("mcpServers", {})
    if aggiungi:
        server["higgsfield"] = {"type": "http", "url": ENDPOINT}
    else:
        server.pop("higgsfield", None)
    with open(percorso, "w", encoding="utf-8") as f:
        json.dump(dati, f)


def main():
    nome = os.path.basename(sys.argv[0])
    argomenti = sys.argv[1:]
    if nome.startswith("claude"):
        if argomenti[:1] != ["mcp"]:
            vero = os.path.join(os.path.dirname(os.path.realpath(__file__)), "claude")
            os.execv(vero, [vero] + argomenti)
        parole = argomenti
    else:
        parole = [os.path.basename(argomenti[0])] + argomenti[1:] if argomenti else []

    registra({"argv": sys.argv, "cartella": os.getcwd(), "ambiente": dict(os.environ), "terminale": sys.stdin.isatty()})
    azione = azione_per(parole)
    time.sleep(azione.get("dormi", 0))
    if "stampa" in azione:
        sys.stdout.write(azione["stampa"])
        sys.stdout.flush()
    if "errori" in azione:
        sys.stderr.write(azione["errori"])
        sys.stderr.flush()
    if "chiedi" in azione:
        sys.stdout.write(azione["chiedi"])
        sys.stdout.flush()
        registra({"risposta": sys.stdin.readline().rstrip("\r\n")})
    for relativo, contenuto in azione.get("scrivi", {}).items():
        percorso = os.path.join(os.getcwd(), relativo)
        os.makedirs(os.path.dirname(percorso), exist_ok=True)
        with open(percorso, "w", encoding="utf-8") as f:
            f.write(contenuto)
    if azione.get("registra"):
        cambia_claude_json(True)
    if azione.get("togli"):
        cambia_claude_json(False)
    time.sleep(azione.get("attendi", 0))
    sys.exit(azione.get("codice", 0))


main()
