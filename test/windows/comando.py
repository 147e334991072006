#!/usr/bin/env python3
"""The Windows command runner under Wine, end to end, in dry-run mode with a profile of its own.

Run by scripts/prova_windows.sh with WINEPREFIX set to the run's own prefix:
    test/windows/comando.py build/windows/velandrino-comando.exe

Each check starts velandrino-comando.exe the way a customer's machine would run it and reads what
it prints and what it leaves behind: the environment report, a child that hangs ended with its
whole tree on the time-out, and the user PATH changed and given back through the registry.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

WINE = os.environ.get("VRK_WINE64", "/usr/lib/wine/wine64")


def windows_path(percorso):
    """A host path as Wine's Z: drive shows it."""
    return "Z:" + os.path.abspath(percorso).replace("/", "\\")


class Prova:
    def __init__(self, comando):
        self.comando = comando
        self.cartella = tempfile.mkdtemp(prefix="vrk-comando-")
        self.profilo = os.path.join(self.cartella, "profilo")
        for parte in ("AppData/Roaming", "AppData/Local", "Desktop"):
            os.makedirs(os.path.join(self.profilo, parte))
        self.ambiente = dict(os.environ)
        self.ambiente.update({
            "WINEDEBUG": "-all",
            "VRK_INSTALLER_DRY_RUN": "1",
            "USERPROFILE": windows_path(self.profilo),
            "APPDATA": windows_path(os.path.join(self.profilo, "AppData/Roaming")),
            "LOCALAPPDATA": windows_path(os.path.join(self.profilo, "AppData/Local")),
            # Nothing of the machine's own: only what a check puts in the profile is found.
            "VRK_NASCONDI": "node,claude,npm,python",
        })

    def esegui(self, nome, argomenti=None, extra=None, limite=120):
        ambiente = dict(self.ambiente)
        ambiente.update(extra or {})
        riga = [WINE, self.comando, nome, json.dumps(argomenti or {})]
        inizio = time.monotonic()
        uscita = subprocess.run(riga, env=ambiente, capture_output=True, text=True, timeout=limite)
        durata = time.monotonic() - inizio
        righe = [json.loads(r) for r in uscita.stdout.splitlines() if r.startswith("{")]
        risposta = next((r for r in righe if "ok" in r or "errore" in r), None)
        if risposta is None:
            raise AssertionError(f"{nome}: no reply (exit {uscita.returncode})\n{uscita.stdout}\n{uscita.stderr}")
        return risposta, durata

    def chiudi(self):
        shutil.rmtree(self.cartella, ignore_errors=True)


def processi_wine():
    """The image names of the processes Wine runs in this prefix."""
    uscita = subprocess.run([WINE, "tasklist"], capture_output=True, text=True, timeout=60,
                            env=dict(os.environ, WINEDEBUG="-all"))
    return uscita.stdout.lower()


def valore_path_utente():
    """HKCU\\Environment\\Path as reg.exe shows it: (type, data), or None when absent."""
    uscita = subprocess.run([WINE, "reg", "query", "HKCU\\Environment", "/v", "Path"], capture_output=True,
                            text=True, timeout=60, env=dict(os.environ, WINEDEBUG="-all"))
    for riga in uscita.stdout.splitlines():
        parti = riga.split(None, 2)
        if len(parti) >= 2 and parti[0].lower() == "path":
            return parti[1], parti[2] if len(parti) > 2 else ""
    return None


def imposta_path_utente(tipo, dati):
    subprocess.run([WINE, "reg", "add", "HKCU\\Environment", "/v", "Path", "/t", tipo, "/d", dati, "/f"],
                   capture_output=True, timeout=60, check=True, env=dict(os.environ, WINEDEBUG="-all"))


def controlla_ambiente(prova):
    risposta, _ = prova.esegui("ambiente")
    assert "ok" in risposta, risposta
    rapporto = risposta["ok"]
    assert rapporto["sistema"] == "windows", rapporto
    assert rapporto["secco"] is True, rapporto
    assert (rapporto.get("macos") or "").startswith("Windows"), rapporto
    assert rapporto["home"].lower() == windows_path(prova.profilo).lower(), rapporto
    assert rapporto["node"] is None and rapporto["claude"] is None, rapporto
    return "ambiente: the Windows report (" + rapporto["macos"] + ")"


def controlla_figlio_fermo(prova):
    # A Node that never answers, and starts a child of its own that would outlive it.
    npm = os.path.join(prova.profilo, "AppData/Roaming/npm")
    os.makedirs(npm, exist_ok=True)
    with open(os.path.join(npm, "node.cmd"), "w", newline="\r\n") as f:
        f.write("@echo off\nping -n 300 127.0.0.1 >nul\n")
    risposta, durata = prova.esegui("ambiente")
    assert "ok" in risposta, risposta
    assert risposta["ok"]["node"] is None, risposta
    assert durata < 60, f"the 10-second bound was not kept: {durata:.1f} s"
    rimasti = processi_wine()
    assert "ping.exe" not in rimasti, "the hanging child's own child outlived the time-out:\n" + rimasti
    return f"a hanging child: ended with its tree after {durata:.1f} s"


def controlla_path_utente(prova):
    prima = ("REG_EXPAND_SZ", "%USERPROFILE%\\bin;C:\\Strumenti")
    imposta_path_utente(*prima)
    node = os.path.join(prova.profilo, "AppData/Local/Programs/node")
    os.makedirs(node, exist_ok=True)
    risposta, _ = prova.esegui("node_terminale_collega", {}, {"VRK_NODE_INCORPORATO": windows_path(os.path.join(node, "node.exe"))})
    assert "ok" in risposta, risposta
    dopo = valore_path_utente()
    assert dopo is not None and dopo[0] == "REG_EXPAND_SZ", dopo
    assert dopo[1].startswith(prima[1]) and len(dopo[1]) > len(prima[1]), dopo
    risposta, _ = prova.esegui("node_terminale_togli", {})
    assert "ok" in risposta, risposta
    assert valore_path_utente() == prima, valore_path_utente()
    return "the user PATH: added (" + dopo[1][len(prima[1]):] + "), then back as it was, type kept"


def main():
    comando = windows_path(sys.argv[1])
    controlli = [controlla_ambiente, controlla_figlio_fermo, controlla_path_utente]
    falliti = 0
    for controllo in controlli:
        prova = Prova(comando)
        try:
            print("ok  ", controllo(prova), flush=True)
        except Exception as e:  # noqa: BLE001 - every failure is reported, then the next check runs
            falliti += 1
            print("FAIL", controllo.__name__, e, flush=True)
        finally:
            prova.chiudi()
    print(f"{len(controlli) - falliti} passed, {falliti} failed")
    return 1 if falliti else 0


if __name__ == "__main__":
    sys.exit(main())
