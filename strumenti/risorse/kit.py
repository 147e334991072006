#!/usr/bin/env python3
"""Lays the customer's Kit out among the application's resources.

Usage:
  kit.py controlla KIT RISORSE_APP           checks the Kit folder, changes nothing
  kit.py copia KIT RISORSE_APP DESTINAZIONE  checks it, then copies it under DESTINAZIONE
  kit.py togli DESTINAZIONE                  removes what an earlier copy put there

KIT is laid out as the resources it adds: pannello/installa.mjs (the installer step),
pannello/moduli/<module>/... (the application's copies of the Kit's modules) and
pannello/telegram/... (its copy of the Telegram bridge). RISORSE_APP is the application's own
resource folder (risorse/), whose names a Kit may never take. DESTINAZIONE is the build's
resources/ folder.

What is checked, each failure named with its file:
  - every name lies in that layout, each part made of letters, digits, "_", "." and "-" (not
    starting with "."), and none is one of the application's own resources;
  - every entry is a regular file or a folder; a link counts as what it names, which must be a
    regular file (the copy is always a regular file, never a link);
  - the copies whose version the application reads carry a well-formed version line.

The files copied are listed, one per line, in DESTINAZIONE/pannello/dal-kit.txt: the start test
takes that list as the sign that the build was given a Kit, and the next copy or "togli" removes
whatever it names that the Kit no longer holds.
"""
import os
import re
import shutil
import stat
import sys

ELENCO = "pannello/dal-kit.txt"
PARTE = re.compile(r"^[A-Za-z0-9_][A-Za-z0-9_.-]*$")
MODULO = re.compile(r"^[a-z0-9]+(-[a-z0-9]+)*$")
TRE_NUMERI = re.compile(r"^([0-9]+)\.([0-9]+)\.([0-9]+)$")
DUE_NUMERI = re.compile(r"^([0-9]+)\.([0-9]+)$")

# The copies whose version line the application compares with the installed one: the line's
# beginning and the form of its value.
VERSIONI = {
    "pannello/moduli/collega-outlook/collega_outlook.py": ('VERSIONE = "', TRE_NUMERI),
    "pannello/moduli/collega-vercel/collega_vercel.py": ('VERSIONE = "', TRE_NUMERI),
    "pannello/moduli/collega-supabase/collega_supabase.py": ('VERSIONE = "', TRE_NUMERI),
    "pannello/moduli/collega-fatture-in-cloud/collega_fattureincloud.py": ('VERSIONE = "', TRE_NUMERI),
    "pannello/moduli/collega-higgsfield/higgsfield.py": ('VERSIONE = "', TRE_NUMERI),
    "pannello/moduli/collega-whatsapp/collega_whatsapp.py": ('VERSIONE = "', TRE_NUMERI),
    "pannello/telegram/bridge.py": ('PONTE_VERSIONE = "', DUE_NUMERI),
}
FORMA_VERSIONE = {TRE_NUMERI: "<maggiore>.<minore>.<correzione>", DUE_NUMERI: "<maggiore>.<minore>"}
# Every piece the application looks for among its resources; one the Kit lacks is only reported
# here, and the start test names it.
ATTESI = sorted([*VERSIONI, "pannello/installa.mjs", "pannello/moduli/collega-higgsfield/passi_app.json"])


class ErroreKit(Exception):
    pass


def nome_del_kit(relativo):
    """Whether a name (with "/") belongs to the Kit's layout among the resources."""
    parti = relativo.split("/")
    if not all(PARTE.match(p) for p in parti):
        return False
    if parti == ["pannello", "installa.mjs"]:
        return True
    if parti[:2] == ["pannello", "moduli"]:
        return len(parti) >= 4 and MODULO.match(parti[2]) is not None
    return parti[:2] == ["pannello", "telegram"] and len(parti) >= 3


def controlla_versione(relativo, percorso):
    inizio, forma = VERSIONI[relativo]
    with open(percorso, "rb") as f:
        dati = f.read()
    try:
        testo = dati.decode("utf-8")
    except UnicodeDecodeError:
        raise ErroreKit(f"{relativo}: non è testo UTF-8, e l'app non ne legge la versione")
    attesa = f'{inizio}{FORMA_VERSIONE[forma]}"'
    for riga in testo.splitlines():
        if riga.startswith(inizio):
            valore = riga[len(inizio):].split('"', 1)[0]
            numeri = forma.match(valore)
            if numeri and all(int(n) <= 0xFFFFFFFF for n in numeri.groups()):
                return
            raise ErroreKit(f"{relativo}: la sua prima riga di versione, {riga.strip()}, non è nella forma {attesa}")
    raise ErroreKit(f"{relativo}: manca la riga {attesa}, da cui l'app sa se il modulo installato è da aggiornare")


def file_del_kit(kit, risorse_app):
    """The Kit's files, by name with "/", each checked; refuses the whole Kit at the first fault."""
    if not os.path.isdir(kit):
        raise ErroreKit(f"{kit}: la cartella del Kit non c'è")
    trovati = []
    for radice, cartelle, file in os.walk(kit):
        cartelle.sort()
        for nome in sorted(cartelle + file):
            percorso = os.path.join(radice, nome)
            relativo = os.path.relpath(percorso, kit).replace(os.sep, "/")
            proprio = os.lstat(percorso)
            if stat.S_ISDIR(proprio.st_mode):
                if not all(PARTE.match(p) for p in relativo.split("/")):
                    raise ErroreKit(f"{relativo}/: nome di cartella che il Kit non usa")
                continue
            if not nome_del_kit(relativo):
                raise ErroreKit(f"{relativo}: non è un pezzo del Kit tra le risorse (pannello/installa.mjs, "
                                "pannello/moduli/<modulo>/…, pannello/telegram/…)")
            if os.path.lexists(os.path.join(risorse_app, relativo)):
                raise ErroreKit(f"{relativo}: è una risorsa dell'app stessa, il Kit non la sostituisce")
            if stat.S_ISLNK(proprio.st_mode):
                try:
                    bersaglio = os.stat(percorso)
                except OSError:
                    raise ErroreKit(f"{relativo}: collegamento che non porta a nessun file")
                if not stat.S_ISREG(bersaglio.st_mode):
                    raise ErroreKit(f"{relativo}: collegamento che non porta a un file normale")
            elif not stat.S_ISREG(proprio.st_mode):
                raise ErroreKit(f"{relativo}: non è un file normale")
            if relativo in VERSIONI:
                controlla_versione(relativo, percorso)
            trovati.append(relativo)
    return trovati


def leggi_elenco(destinazione):
    """What an earlier copy put there; only names of the Kit's layout are ever taken from it."""
    try:
        with open(os.path.join(destinazione, ELENCO), encoding="utf-8") as f:
            righe = f.read().splitlines()
    except (OSError, UnicodeDecodeError):
        return []
    return [r for r in righe if nome_del_kit(r)]


def togli_file(destinazione, relativi):
    for relativo in relativi:
        percorso = os.path.join(destinazione, relativo)
        if os.path.lexists(percorso) and not os.path.isdir(percorso):
            os.remove(percorso)
        # Folders the Kit's copies alone filled go with them.
        cartella = os.path.dirname(percorso)
        while os.path.normpath(cartella) != os.path.normpath(os.path.join(destinazione, "pannello")):
            try:
                os.rmdir(cartella)
            except OSError:
                break
            cartella = os.path.dirname(cartella)


def copia(kit, risorse_app, destinazione):
    nuovi = file_del_kit(kit, risorse_app)
    togli_file(destinazione, [r for r in leggi_elenco(destinazione) if r not in nuovi])
    for relativo in nuovi:
        sorgente = os.path.join(kit, relativo)
        arrivo = os.path.join(destinazione, relativo)
        os.makedirs(os.path.dirname(arrivo), exist_ok=True)
        if os.path.islink(arrivo):
            os.remove(arrivo)
        # Every copy is written again: the build takes each as newer than the Kit's files.
        shutil.copyfile(sorgente, arrivo)
        shutil.copymode(sorgente, arrivo)
    elenco = os.path.join(destinazione, ELENCO)
    os.makedirs(os.path.dirname(elenco), exist_ok=True)
    with open(elenco + ".tmp", "w", encoding="utf-8") as f:
        f.write("".join(r + "\n" for r in nuovi))
    os.replace(elenco + ".tmp", elenco)
    return nuovi


def togli(destinazione):
    togli_file(destinazione, leggi_elenco(destinazione))
    elenco = os.path.join(destinazione, ELENCO)
    if os.path.lexists(elenco):
        os.remove(elenco)


def main(argomenti):
    try:
        if len(argomenti) == 3 and argomenti[0] == "controlla":
            trovati = file_del_kit(argomenti[1], argomenti[2])
            for mancante in [a for a in ATTESI if a not in trovati]:
                print(f"il Kit non ha {mancante}: la prova d'avvio lo dirà assente")
        elif len(argomenti) == 4 and argomenti[0] == "copia":
            copia(argomenti[1], argomenti[2], argomenti[3])
        elif len(argomenti) == 2 and argomenti[0] == "togli":
            togli(argomenti[1])
        else:
            print(__doc__, file=sys.stderr)
            return 2
    except ErroreKit as e:
        print(f"Kit: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
