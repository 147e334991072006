#!/usr/bin/env python3
# A fake of the Kit's Python scripts that ask for a typed confirmation, copied into place under
# the name of the one it plays:
#   freni.py (in dorvanta/controllo): "ferma [--tutto] REASON" makes the marker FERMA-TUTTO
#     (--tutto) or STOP beside itself; "riprendi [--letture]" asks "... per confermare: " and, on
#     RIPRENDI, removes FERMA-TUTTO and, without --letture, STOP too (with it, STOP stays).
#   tetti_dal_profilo.py: "--mostra" prints a proposal; without arguments it prints the proposal,
#     asks "... per confermare: " and, on SI, prints that it applied it.
# Every run appends one JSON line to VRK_FINTO_REGISTRO ({"evento":"avvio","programma":<name>,
# "argv":[...],"cartella":<cwd>,"risposta":<typed line or null>}). The scenario's member named after
# the script (VRK_FINTO_SCENARIO), by first argument ("" for none) or "*", may give "codice", an
# extra "stdout", "non_chiede" (exit at once without asking) and "ritardo_ms".
import json
import os
import sys
import time

nome = os.path.basename(__file__)
cartella = os.path.dirname(os.path.abspath(__file__))
argv = sys.argv[1:]


def scenario():
    file = os.environ.get("VRK_FINTO_SCENARIO")
    if not file:
        return {}
    with open(file, encoding="utf-8") as f:
        mio = json.load(f).get(nome) or {}
    return mio.get(argv[0] if argv else "") or mio.get("*") or {}


def registra(risposta):
    file = os.environ.get("VRK_FINTO_REGISTRO")
    if file:
        riga = {"evento": "avvio", "programma": nome, "argv": argv, "cartella": os.getcwd(), "risposta": risposta}
        with open(file, "a", encoding="utf-8") as f:
            f.write(json.dumps(riga) + "\n")


def chiedi(domanda):
    print(domanda, end="", flush=True)
    return sys.stdin.readline().strip()


def marcatore(nome_file, presente):
    percorso = os.path.join(cartella, nome_file)
    if presente:
        open(percorso, "w").close()
    elif os.path.exists(percorso):
        os.remove(percorso)


s = scenario()
if s.get("ritardo_ms"):
    time.sleep(s["ritardo_ms"] / 1000)
if s.get("stdout"):
    print(s["stdout"], flush=True)
risposta = None
codice = 0
if nome == "freni.py" and argv[:1] == ["ferma"]:
    marcatore("FERMA-TUTTO" if "--tutto" in argv else "STOP", True)
elif nome == "freni.py" and argv[:1] == ["riprendi"] and not s.get("non_chiede"):
    risposta = chiedi("Scrivi RIPRENDI per confermare: ")
    if risposta == "RIPRENDI":
        marcatore("FERMA-TUTTO", False)
        marcatore("STOP", "--letture" in argv)
    else:
        codice = 1
elif nome == "tetti_dal_profilo.py":
    print("Proposta: Gmail al livello L1, tetto 5 azioni al giorno.", flush=True)
    if argv != ["--mostra"] and not s.get("non_chiede"):
        risposta = chiedi("Scrivi SI per confermare: ")
        codice = 0 if risposta == "SI" else 1
        print("Applicato." if codice == 0 else "Non applicato.")
registra(risposta)
sys.exit(s.get("codice", codice))
