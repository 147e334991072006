#!/usr/bin/env python3
"""The window program under Wine: the roads of velandrino.exe that need no window.

Run by scripts/prova_windows.sh with WINEPREFIX set to the run's own prefix:
    test/windows/velandrino.py build/windows/velandrino.exe

The uninstaller's clean-up runs for real on the prefix's own profile (the services helper through
the application's Node and the Task Scheduler, the user PATH in the registry, the Node link, the
work folder's Claude settings) and its report is read back. The self-tests run in dry-run mode
with a home under the temporary folder, as they demand: Wine sets USERPROFILE itself, so each run
goes through a batch file that sets it first, with every path built from %TEMP%; and one batch
file holds many runs, as each start of Wine is slow.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import uuid

from wine import WINE, esegui_controlli, percorso_host, windows_path

IDENTIFICATIVO = "eu.quarnetolvide.velandrino"
AMBIENTE = dict(os.environ, WINEDEBUG="-all")


def wine(*argomenti, limite=120):
    return subprocess.run([WINE, *argomenti], capture_output=True, text=True, encoding="utf-8", errors="replace",
                          timeout=limite, env=AMBIENTE)


def profilo_wine():
    """The prefix's profile folder as Wine makes it, named after USER (its programs' output comes
    in the ANSI code page, so the name is not read back from them), and its host path."""
    profilo = "C:\\users\\" + os.environ.get("USER", "")
    host = percorso_host(profilo)
    assert os.path.isdir(os.path.join(host, "Temp")), f"no profile {profilo} in the prefix"
    return profilo, host


def leggi(file):
    with open(file, encoding="utf-8", errors="replace") as f:
        return f.read()


class Esito:
    def __init__(self, codice, uscita, errori, home, casa):
        self.codice, self.uscita, self.errori, self.home, self.casa = codice, uscita, errori, home, casa

    def __repr__(self):
        return f"status {self.codice}, output {self.uscita!r}, errors {self.errori!r}"


class Programma:
    """velandrino.exe run from batch files, so that one start of Wine serves many runs. Every name
    in a batch file is ASCII or comes from a variable: cmd reads it in its own code page."""

    def __init__(self, programma):
        self.programma = programma
        self.cartella = tempfile.mkdtemp(prefix="vrk-velandrino-")
        self.profilo, self.profilo_host = profilo_wine()
        self.temp = self.profilo + "\\Temp"

    def file(self, nome):
        return os.path.join(self.cartella, nome)

    def esegui(self, righe):
        """Runs the batch lines, the program named %VELANDRINO%."""
        lanciatore = self.file("lotto.cmd")
        with open(lanciatore, "w", newline="\r\n") as f:
            f.write("\n".join(["@echo off", f'set "VELANDRINO={windows_path(self.programma)}"', *righe]) + "\n")
        wine("cmd", "/d", "/c", windows_path(lanciatore), limite=300)

    def riga(self, argomenti, nome):
        """The lines that run the program with `argomenti` and keep its outputs and status."""
        file = windows_path(self.file(nome))
        # The redirection first: "echo 2>file" would redirect standard error.
        return [f'"%VELANDRINO%" {argomenti} >"{file}.out" 2>"{file}.err"', f'>"{file}.rc" echo %errorlevel%']

    def esito(self, nome, home, casa):
        file = self.file(nome)
        return Esito(int(leggi(file + ".rc")), leggi(file + ".out"), leggi(file + ".err"), home, casa)

    def in_lotto(self, casi):
        """One run per case (the arguments, the dry-run variable's value or None, whether the home
        is one of its own under the temporary folder rather than the profile): each run's Esito."""
        righe, case = [], []
        for n, (argomenti, secco, casa) in enumerate(casi):
            nome = "vrk-casa-" + uuid.uuid4().hex[:8]
            righe.append("setlocal")
            if casa:
                righe += [f'set "USERPROFILE=%TEMP%\\{nome}"', 'mkdir "%USERPROFILE%\\Lavoro"',
                          'mkdir "%USERPROFILE%\\Desktop"']
            righe += ["set VRK_INSTALLER_DRY_RUN=" + (secco or ""), *self.riga(argomenti, str(n)), "endlocal"]
            case.append((self.temp + "\\" + nome, os.path.join(self.profilo_host, "Temp", nome)) if casa
                        else (self.profilo, self.profilo_host))
        self.esegui(righe)
        return [self.esito(str(n), home, host) for n, (home, host) in enumerate(case)]

    def chiudi(self):
        shutil.rmtree(self.cartella, ignore_errors=True)


def controlla_pulizia(p):
    # What the terminal links and the chat's set-up leave behind, laid out on the prefix's profile.
    supporto = os.path.join(p.profilo_host, "AppData", "Roaming", IDENTIFICATIVO)
    os.makedirs(os.path.join(supporto, "bin"), exist_ok=True)
    with open(os.path.join(supporto, "path-utente-aggiunte.txt"), "w", encoding="utf-8") as f:
        f.write(p.profilo + "\\.local\\bin\n")
    with open(os.path.join(supporto, "bin", "node.exe"), "wb") as f:
        f.write(b"MZ")
    lavoro_w = p.profilo + "\\Lavoro"
    lavoro = os.path.join(p.profilo_host, "Lavoro")
    os.makedirs(os.path.join(lavoro, ".claude"), exist_ok=True)
    with open(os.path.join(supporto, "app.json"), "w", encoding="utf-8") as f:
        json.dump({"cartella": lavoro_w}, f)
    # The application's own Git, named with the program folder in another case.
    git = windows_path(os.path.dirname(p.programma)).upper() + "\\GIT\\BIN\\BASH.EXE"
    impostazioni = os.path.join(lavoro, ".claude", "settings.json")
    with open(impostazioni, "w", encoding="utf-8") as f:
        json.dump({"env": {"CLAUDE_CODE_GIT_BASH_PATH": git, "CLAUDE_CODE_USE_POWERSHELL_TOOL": "0", "ALTRO": "x"}}, f)
    rapporto = os.path.join(p.profilo_host, "Temp", "velandrino-vrk77-pulizia.txt")
    path = windows_path(p.file("path.txt"))
    # The customer's entries around the application's, one of them blank, the application's in
    # another spelling; the value read back afterwards, then taken away again.
    p.esegui(['reg add HKCU\\Environment /v Path /t REG_EXPAND_SZ /f '
              '/d "%%USERPROFILE%%\\bin;;%%USERPROFILE%%\\.LOCAL\\bin\\;C:\\Strumenti" >nul',
              *p.riga("--pulisci", "pulizia"),
              f'reg query HKCU\\Environment /v Path >"{path}"',
              "reg delete HKCU\\Environment /v Path /f >nul"])
    try:
        e = p.esito("pulizia", p.profilo, p.profilo_host)
        assert e.codice == 0, e
        assert leggi(rapporto) == ("servizi del Velandrino tolti: si\n"
                                   "PATH dell'utente: tolte le voci dell'app (1)\n"
                                   "Node per il terminale tolto\n"
                                   "Impostazioni di Claude della cartella: tolto il Git dell'app\n"), leggi(rapporto)
        valore = [r.split(None, 2) for r in leggi(p.file("path.txt")).splitlines() if r.split()[:1] == ["Path"]]
        assert valore == [["Path", "REG_EXPAND_SZ", "%USERPROFILE%\\bin;;C:\\Strumenti"]], valore
        assert not os.path.exists(os.path.join(supporto, "path-utente-aggiunte.txt"))
        assert not os.path.exists(os.path.join(supporto, "bin"))
        with open(impostazioni, encoding="utf-8") as f:
            assert json.load(f) == {"env": {"ALTRO": "x"}}
    finally:
        shutil.rmtree(supporto, ignore_errors=True)
        shutil.rmtree(lavoro, ignore_errors=True)
        if os.path.exists(rapporto):
            os.remove(rapporto)
    return "--pulisci: services, user PATH, Node link and the folder's Git taken away, the report written"


CHIAVI_AMBIENTE = ["secco", "macos", "home", "cartella_proposta", "node", "node_ok", "node_origine", "claude", "login",
                   "piano_claude", "account", "prova_claude", "accesso_scaduto", "node_mac", "claude_terminale",
                   "versione_app", "passo_iniziale", "auto", "scrivania", "sistema"]
RIFIUTO = "Prove senza finestra solo a secco (VRK_INSTALLER_DRY_RUN=1) e con una HOME temporanea.\n"
COLLEGAMENTO = "Velandrino VRK77 (cartella).lnk"
RIFIUTO_AVVIO = '{"ok":false,"errore":"solo a secco (VRK_INSTALLER_DRY_RUN=1) e con una casa temporanea"}'


def controlla_prove(p):
    rapporto_avvio = '--prova-avvio "%USERPROFILE%\\rapporto.json"'
    casi = {
        # Refused unless in dry-run mode (exactly "1") with a temporary home: nothing printed.
        "casa vera": ("--prova-ambiente", "1", False),
        "secco true": ("--prova-ambiente", "true", True),
        "ambiente": ("--prova-ambiente", "1", True),
        "scrivania": ('--prova-scrivania "%USERPROFILE%\\Lavoro"', "1", True),
        "scrivania spenta": ('--prova-scrivania "%USERPROFILE%\\Lavoro" spento', "1", True),
        "apri cartella": ('--prova-apri-cartella "%USERPROFILE%\\Lavoro"', "1", True),
        "apri senza cartella": ("--prova-apri-cartella", "1", True),
        "avvio": (rapporto_avvio, "1", True),
        "avvio non a secco": (rapporto_avvio, None, True),
    }
    esiti = dict(zip(casi, p.in_lotto(list(casi.values()))))
    for nome in ("casa vera", "secco true"):
        e = esiti[nome]
        assert (e.codice, e.uscita, e.errori) == (2, "", RIFIUTO), (nome, e)

    e = esiti["ambiente"]
    assert e.codice == 0, e
    rapporto = json.loads(e.uscita)
    assert list(rapporto) == CHIAVI_AMBIENTE, list(rapporto)
    assert rapporto["secco"] is True and rapporto["sistema"] == "windows", rapporto
    assert rapporto["home"].lower() == e.home.lower(), (rapporto["home"], e.home)

    # The shortcut on the dry run's own desktop, inside its home; turned off, nothing is made.
    e = esiti["scrivania"]
    assert e.codice == 0 and json.loads(e.uscita)["esito"] == "creato", e
    assert os.listdir(os.path.join(e.casa, "Desktop")) == [COLLEGAMENTO], os.listdir(os.path.join(e.casa, "Desktop"))
    e = esiti["scrivania spenta"]
    assert e.codice == 0 and json.loads(e.uscita)["esito"] == "spento", e
    assert os.listdir(os.path.join(e.casa, "Desktop")) == [], os.listdir(os.path.join(e.casa, "Desktop"))
    e = esiti["apri senza cartella"]
    assert e.codice == 3 and e.uscita == "" and e.errori.strip(), e
    e = esiti["apri cartella"]
    assert (e.codice, e.uscita) == (0, "ok\n"), e

    e = esiti["avvio"]
    with open(os.path.join(e.casa, "rapporto.json"), encoding="utf-8") as f:
        rapporto = json.load(f)
    assert e.codice == (0 if rapporto["ok"] else 1), (e, rapporto)
    assert rapporto["casa"].lower() == e.home.lower(), rapporto
    # The resources beside the program, and the Kit client run by the application's own Node.
    assert rapporto["risorse"]["resources/kit.mjs"]["ok"] is True, rapporto
    assert rapporto["node"].endswith("(incorporato)"), rapporto
    assert rapporto["client"]["codice"] == 0 and "Kit Dorvanta" in rapporto["client"]["inizio"], rapporto
    e = esiti["avvio non a secco"]
    with open(os.path.join(e.casa, "rapporto.json"), encoding="utf-8") as f:
        assert (e.codice, f.read()) == (2, RIFIUTO_AVVIO), e
    return (f"the self-tests: refused outside a dry run with a temporary home, then the environment report, "
            f"the shortcut on and off, the folder opened, the start test (ok {rapporto['ok']})")


def main():
    programma = os.path.abspath(sys.argv[1])
    return esegui_controlli([controlla_pulizia, controlla_prove], lambda: Programma(programma))


if __name__ == "__main__":
    sys.exit(main())
