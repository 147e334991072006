#!/usr/bin/env python3
# A fake Kit module script (collega_google.py, collega_outlook.py, collega_whatsapp.py): tests copy
# it under the script's name into <work folder>/moduli/<module>/ and run it as the application
# does. It does what a scenario says for the action it is given and records every run.
#
# Environment:
#   FINTO_KIT_SCENARIO  a JSON file (none when missing) {"<action words>": step, or [step, step, ...]}. The action words
#                       are the arguments joined with one space; the longest leading run of them
#                       that the scenario names is used ("risposte-facili stato --json", then
#                       "risposte-facili stato", then "risposte-facili"). With a list, the Nth run
#                       of those words takes the Nth step (the last step repeats). Without a step:
#                       {"ok": true} on standard output, exit 0.
#   FINTO_KIT_REGISTRO  a file to which one JSON line is appended per run when it starts:
#                         {"evento":"avvio","script":NAME,"chiave":WORDS,"pid":N,"argv":[...],
#                          "cartella":CWD,"tty":BOOL,"ingresso":TEXT or null,"ambiente":{...},
#                          "file":TEXT or null,"modo_file":"0600" or null}
#                       and one when it ends: {"evento":"fine","pid":N,"risposte":[...],
#                       "richiesta":PATH or null,"codice":N}. A run that is killed writes no "fine".
#                       `ingresso` is the standard input read to its end when it is not a terminal;
#                       `file` the text of the file after "--file" or "--da" (with its mode).
#
# A step (every member optional), done in this order:
#   "ritardo": S              sleep S seconds first
#   "aspetta_richiesta": true listen on the port of the fake provider's base (DORVANTA_GOOGLE_API
#                             or DORVANTA_OUTLOOK_API) before printing the open event, and after it
#                             wait (at most 20 s) for one HTTP request there, as the browser's
#                             redirect would reach the module's loopback listener
#   "apri": {...}             print {"evento":"apri", ...the members} as the first line; "{base}"
#                             in a text member becomes the fake provider's base without trailing "/"
#   "prima_riga": TEXT        print TEXT as the first line instead
#   "dormi": S                sleep S seconds
#   "chiedi": [PROMPT, ...]   print each prompt without a line end, read one line per prompt
#   "scrivi": {PATH: VALUE}   write files relative to HOME (a text as it is, anything else as JSON)
#   "togli": [PATH, ...]      remove files relative to HOME
#   "stdout": VALUE or [VALUE, ...]   print each (a text as it is, anything else as one JSON line)
#   "stderr": TEXT            print TEXT on standard error
#   "codice": N               exit with N (default 0)
import json
import os
import socket
import stat
import sys
import time
import urllib.parse


def registra(voce):
    percorso = os.environ.get("FINTO_KIT_REGISTRO")
    if not percorso:
        return
    with open(percorso, "a", encoding="utf-8") as f:
        f.write(json.dumps(voce, ensure_ascii=False) + "\n")


def quante_volte(chiave):
    percorso = os.environ.get("FINTO_KIT_REGISTRO")
    if not percorso or not os.path.exists(percorso):
        return 0
    volte = 0
    with open(percorso, encoding="utf-8") as f:
        for riga in f:
            voce = json.loads(riga)
            if voce.get("evento") == "avvio" and voce.get("chiave") == chiave:
                volte += 1
    return volte


def scegli_passo(argomenti):
    scenario = {}
    percorso = os.environ.get("FINTO_KIT_SCENARIO")
    if percorso and os.path.exists(percorso):
        with open(percorso, encoding="utf-8") as f:
            scenario = json.load(f)
    for n in range(len(argomenti), 0, -1):
        chiave = " ".join(argomenti[:n])
        if chiave in scenario:
            passo = scenario[chiave]
            if isinstance(passo, list):
                passo = passo[min(quante_volte(chiave), len(passo) - 1)]
            return chiave, passo
    return " ".join(argomenti), {"stdout": {"ok": True}}


def base():
    for nome in ("DORVANTA_GOOGLE_API", "DORVANTA_OUTLOOK_API"):
        if os.environ.get(nome):
            return os.environ[nome].rstrip("/")
    return ""


def con_base(valore):
    if isinstance(valore, str):
        return valore.replace("{base}", base())
    return valore


def stampa(valore):
    testo = valore if isinstance(valore, str) else json.dumps(valore, ensure_ascii=False)
    sys.stdout.write(testo + "\n")
    sys.stdout.flush()


def file_argomento(argomenti):
    opzione = next((o for o in ("--file", "--da") if o in argomenti), None)
    if opzione is None:
        return None, None
    i = argomenti.index(opzione)
    if i + 1 >= len(argomenti):
        return None, None
    try:
        with open(argomenti[i + 1], encoding="utf-8") as f:
            testo = f.read()
        return testo, "%04o" % stat.S_IMODE(os.stat(argomenti[i + 1]).st_mode)
    except OSError:
        return None, None


def ascolta():
    porta = urllib.parse.urlsplit(base()).port
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", porta))
    server.listen(1)
    server.settimeout(20)
    return server


def accetta(server):
    try:
        connessione, _ = server.accept()
    except OSError:
        return None
    with connessione:
        richiesta = connessione.recv(65536).decode("utf-8", "replace")
        connessione.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok")
    server.close()
    return richiesta.split(" ")[1] if " " in richiesta else richiesta


def main():
    argomenti = sys.argv[1:]
    chiave, passo = scegli_passo(argomenti)
    tty = os.isatty(0)
    ingresso = None if tty else sys.stdin.read()
    testo_file, modo_file = file_argomento(argomenti)
    ambiente = {k: v for k, v in os.environ.items() if not k.startswith("FINTO_")}
    registra({"evento": "avvio", "script": os.path.basename(sys.argv[0]), "chiave": chiave, "pid": os.getpid(),
              "argv": argomenti, "cartella": os.getcwd(), "tty": tty, "ingresso": ingresso,
              "ambiente": ambiente, "file": testo_file, "modo_file": modo_file})

    time.sleep(passo.get("ritardo", 0))
    server = ascolta() if passo.get("aspetta_richiesta") else None
    if "apri" in passo:
        stampa({"evento": "apri", **{k: con_base(v) for k, v in passo["apri"].items()}})
    elif "prima_riga" in passo:
        stampa(passo["prima_riga"])
    richiesta = accetta(server) if server else None
    time.sleep(passo.get("dormi", 0))
    risposte = []
    for domanda in passo.get("chiedi", []):
        sys.stdout.write(domanda)
        sys.stdout.flush()
        risposte.append(sys.stdin.readline().rstrip("\r\n"))
    casa = os.environ.get("HOME", "")
    for percorso, valore in passo.get("scrivi", {}).items():
        completo = os.path.join(casa, percorso)
        os.makedirs(os.path.dirname(completo), exist_ok=True)
        with open(completo, "w", encoding="utf-8") as f:
            f.write(valore if isinstance(valore, str) else json.dumps(valore, ensure_ascii=False))
    for percorso in passo.get("togli", []):
        try:
            os.remove(os.path.join(casa, percorso))
        except OSError:
            pass
    uscita = passo.get("stdout", [])
    for valore in uscita if isinstance(uscita, list) else [uscita]:
        stampa(valore)
    if "stderr" in passo:
        sys.stderr.write(passo["stderr"])
        sys.stderr.flush()
    codice = passo.get("codice", 0)
    registra({"evento": "fine", "pid": os.getpid(), "risposte": risposte, "richiesta": richiesta, "codice": codice})
    sys.exit(codice)


main()
