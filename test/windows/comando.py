#!/usr/bin/env python3
"""The Windows command runner under Wine, end to end, in dry-run mode with a profile of its own.

Run by scripts/prova_windows.sh with WINEPREFIX set to the run's own prefix:
    test/windows/comando.py build/windows/velandrino-comando.exe

Each check starts velandrino-comando.exe the way a customer's machine would run it and reads what
it prints and what it leaves behind: the environment report, a child that hangs ended with its
whole tree on the time-out and when the runner itself is killed, a work folder prepared from the
resources beside the program, the welcome module run by the application's own Node, the hook
program's verdicts, a chat turn with Claude Code's stand-in. Wine
sets the profile's folders itself (USERPROFILE, APPDATA), so the profile is the fresh prefix's own
user; what a check needs it names through the test switches.
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from wine import WINE, AlberoAppeso, esegui_controlli, percorso_host, windows_path


def versione_node():
    """The Node version package.json pins for the application's own Node."""
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "package.json"), encoding="utf-8") as f:
        return json.load(f)["nodeWindows"]["version"]


class Prova:
    def __init__(self, comando):
        self.comando = comando
        self.cartella = tempfile.mkdtemp(prefix="vrk-comando-")
        self.ambiente = dict(os.environ)
        self.ambiente.update({
            "WINEDEBUG": "-all",
            "VRK_INSTALLER_DRY_RUN": "1",
            # Nothing of the machine's own: only what a check names is found.
            "VRK_NASCONDI": "node,claude,npm,python",
        })

    def riga(self, nome, argomenti=None, opzioni=()):
        return [WINE, self.comando, *opzioni, nome, json.dumps(argomenti or {})]

    def ambiente_con(self, extra):
        ambiente = dict(self.ambiente)
        ambiente.update(extra or {})
        return ambiente

    def esegui(self, nome, argomenti=None, extra=None, limite=120, opzioni=()):
        """The command's reply and how long the run took; every JSON line it printed (the events
        too) is kept in self.righe."""
        inizio = time.monotonic()
        uscita = subprocess.run(self.riga(nome, argomenti, opzioni), env=self.ambiente_con(extra),
                                capture_output=True, text=True, timeout=limite)
        durata = time.monotonic() - inizio
        righe = [json.loads(r) for r in uscita.stdout.splitlines() if r.startswith("{")]
        self.righe = righe
        risposta = next((r for r in righe if "ok" in r or "errore" in r), None)
        if risposta is None:
            raise AssertionError(f"{nome}: no reply (exit {uscita.returncode})\n{uscita.stdout}\n{uscita.stderr}")
        return risposta, durata

    def chiudi(self):
        shutil.rmtree(self.cartella, ignore_errors=True)


def controlla_ambiente(prova):
    risposta, _ = prova.esegui("ambiente")
    assert "ok" in risposta, risposta
    rapporto = risposta["ok"]
    assert rapporto["sistema"] == "windows", rapporto
    assert rapporto["secco"] is True, rapporto
    # Wine's "ver" has no "[Version ...]" part, which the report reads as no description.
    assert rapporto["macos"] is None or rapporto["macos"].startswith("Windows"), rapporto
    home = rapporto["home"]
    assert len(home) > 3 and home[1:3] == ":\\", rapporto
    assert rapporto["cartella_proposta"].lower().startswith(home.lower() + "\\"), rapporto
    # The only Node is the application's own, beside the program: it answers its version.
    assert rapporto["node"] == "v" + versione_node(), rapporto
    assert rapporto["claude"] is None, rapporto
    return f"ambiente: the Windows report (home {home}, system {rapporto['macos']}, the application's Node {rapporto['node']})"


def controlla_figlio_fermo(prova):
    # The application's Node never answers its "--version", and starts a grandchild that would
    # outlive it: the time-out must end the whole tree.
    albero = AlberoAppeso(prova.cartella)
    risposta, durata = prova.esegui("ambiente", extra={"VRK_NODE_INCORPORATO": windows_path(albero.programma)})
    assert "ok" in risposta, risposta
    assert risposta["ok"]["node"] is None, risposta
    assert 9 < durata < 60, f"the 10-second bound was not what ended it: {durata:.1f} s"
    assert albero.righe() > 0, "the grandchild never started"
    righe = albero.controlla_finito()
    return f"a hanging child: ended with its tree after {durata:.1f} s (the grandchild's log stopped at {righe} lines)"


def controlla_applicazione_caduta(prova):
    # The runner killed outright while its child hangs, as a crash or the task manager would end
    # it: nothing it started may keep running.
    albero = AlberoAppeso(prova.cartella)
    processo = subprocess.Popen(prova.riga("ambiente"), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                env=prova.ambiente_con({"VRK_NODE_INCORPORATO": windows_path(albero.programma)}))
    try:
        albero.attendi_partenza()
        os.kill(processo.pid, signal.SIGKILL)
        processo.wait(timeout=30)
    finally:
        if processo.poll() is None:
            processo.kill()
    righe = albero.controlla_finito()
    return f"the runner killed: its child's tree ended with it (the grandchild's log stopped at {righe} lines)"


def prepara(prova, nome):
    """The proposed work folder, prepared: its Windows path, the runner's answer and the home."""
    rapporto = prova.esegui("ambiente")[0]["ok"]
    cartella = rapporto["cartella_proposta"]
    risposta, _ = prova.esegui("prepara_cartella", {"cartella": cartella, "nome": nome, "telegram": "no"})
    assert "ok" in risposta, risposta
    return cartella, risposta, rapporto["home"]


def controlla_risorse(prova):
    # Preparing a work folder copies the starter files and the Kit client from the resources
    # beside the program: what lands in the folder must be the shipped files.
    cartella, risposta, _ = prepara(prova, "Ada")
    radice = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "risorse")
    starter = os.path.join(radice, "starter")
    relativi = [os.path.relpath(os.path.join(d, f), starter) for d, _, fs in os.walk(starter) for f in fs]
    assert f"\tStarter: {len(relativi)} file copiati" in risposta["ok"], risposta
    destinazione = percorso_host(cartella)
    # The folder's map CLAUDE.md gets the customer's name; every other file is copied as it is.
    coppie = [(os.path.join(starter, r), os.path.join(destinazione, r)) for r in relativi if r != "CLAUDE.md"]
    coppie.append((os.path.join(radice, "kit.mjs"), os.path.join(destinazione, "kit.mjs")))
    try:
        for sorgente, copia in coppie:
            with open(sorgente, "rb") as a, open(copia, "rb") as b:
                assert a.read() == b.read(), copia
    finally:
        shutil.rmtree(destinazione, ignore_errors=True)
    return f"prepara_cartella: {len(relativi)} starter files and the Kit client taken from the resources"


def controlla_benvenuto(prova):
    # The welcome module beside the program, run by the application's own Node under an accented
    # profile: the first message is read by the module's own rules, and the address and the phone
    # number in it never reach the plan file.
    cartella, _, _ = prepara(prova, "Niccolò")
    destinazione = percorso_host(cartella)
    testo = "Sono Niccolò, faccio il falegname. Scrivimi a niccolo@esempio.it o al 333 1234567."
    try:
        risposta, _ = prova.esegui("benvenuto", {"cartella": cartella, "argomenti": ["primo-messaggio"], "testo": testo})
        assert "ok" in risposta, risposta
        capito = {voce["etichetta"]: voce["valore"] for voce in risposta["ok"]["capito"]}
        assert capito.get("Il tuo lavoro") == "Sono Niccolò, faccio il falegname.", capito
        with open(os.path.join(destinazione, ".vrk", "benvenuto", "piano.json"), encoding="utf-8") as f:
            piano = f.read()
        assert "Niccolò" in piano and "niccolo@esempio.it" not in piano and "1234567" not in piano, piano
    finally:
        shutil.rmtree(destinazione, ignore_errors=True)
    return "benvenuto: the first message read by the welcome module on the application's Node"


def controlla_chat(prova):
    # One chat turn in an accented work folder: Claude Code's child (the fake, behind a claude.exe
    # of the build's) started by the chat, its stream read into the page's events, and its two
    # permission requests decided by the application itself on Windows paths: a key in the
    # profile's .ssh refused, a file of the work folder allowed.
    cartella, _, home = prepara(prova, "Niccolò")
    destinazione = percorso_host(cartella)
    radice = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    build = os.path.dirname(os.path.abspath(sys.argv[1]))
    scenario = os.path.join(prova.cartella, "scenario.json")
    registro = os.path.join(prova.cartella, "registro.jsonl")
    passi = [
        {"strumento": "Read", "input": {"file_path": home + "\\.ssh\\id_rsa"}, "risultato": "SEGRETO"},
        {"strumento": "Read", "input": {"file_path": cartella + "\\CLAUDE.md"}, "risultato": "la mappa"},
        {"testo": "Letto: {risultato}"},
    ]
    with open(scenario, "w", encoding="utf-8") as f:
        json.dump({"connesso": True, "turni": [{"passi": passi}]}, f)
    extra = {
        "VRK_CLAUDE_BIN": windows_path(os.path.join(build, "finti", "claude.exe")),
        "VRK_FINTO_NODE": windows_path(os.path.join(build, "node.exe")),
        "VRK_FINTO_SCRIPT": windows_path(os.path.join(radice, "test", "finti", "claude")),
        "VRK_FINTO_SCENARIO": windows_path(scenario),
        "VRK_FINTO_REGISTRO": windows_path(registro),
    }
    try:
        risposta, durata = prova.esegui("chat_invia", {"cartella": cartella, "messaggio": "leggi"}, extra,
                                        opzioni=("--attendi", "chat-evento:fine", "--secondi", "90"))
        assert risposta.get("ok", {}).get("avviato") is True, risposta
        eventi = [r["dati"] for r in prova.righe if r.get("evento") == "chat-evento"]
        tipi = [e["tipo"] for e in eventi if e["tipo"] != "testo"]
        assert tipi == ["strumento", "bloccato", "strumento", "fine"], eventi
        assert "dalla chat non si legge" in eventi[1]["testo"], eventi
        assert "".join(e["delta"] for e in eventi if e["tipo"] == "testo") == "Letto: la mappa", eventi
        assert eventi[-1] == {"tipo": "fine", "ok": True}, eventi
        with open(registro, encoding="utf-8") as f:
            voci = [json.loads(r) for r in f]
        # The child ran in the accented work folder; the answers it got were deny, then allow.
        avvio = next(v for v in voci if v["evento"] == "avvio")
        assert avvio["cartella"].lower() == cartella.lower(), avvio["cartella"]
        # The hook answered its probe under Wine, so the child got it, judged in its folder.
        argv = avvio["argv"]
        gancio = json.loads(argv[argv.index("--settings") + 1])["hooks"]["PreToolUse"][0]["hooks"][0]["command"]
        assert gancio.startswith("exec '") and "velandrino-giudice.exe' '--cartella' '" + cartella + "'" in gancio, gancio
        risposte = [json.loads(v["riga"])["response"]["response"]["behavior"] for v in voci
                    if v["evento"] == "stdin" and '"control_response"' in v["riga"]]
        assert risposte == ["deny", "allow"], risposte
    finally:
        shutil.rmtree(destinazione, ignore_errors=True)
    return f"chat_invia: a turn with Claude Code's stand-in, a key refused and a folder file allowed, in {durata:.1f} s"


def controlla_giudice(prova):
    # The hook program as Claude Code starts it on Windows: its arguments in Windows form, one
    # request on its input, the application's verdict on its output.
    giudice = os.path.join(os.path.dirname(os.path.abspath(sys.argv[1])), "velandrino-giudice.exe")
    rapporto = prova.esegui("ambiente")[0]["ok"]
    home = rapporto["home"]
    cartella = rapporto["cartella_proposta"]

    def chiedi(richiesta, argomenti=("--cartella", cartella, "--home", home, "--lingua", "en")):
        uscita = subprocess.run([WINE, giudice, *argomenti], input=richiesta, env=prova.ambiente, capture_output=True,
                                text=True, encoding="utf-8", timeout=60)
        return uscita.returncode, uscita.stdout, uscita.stderr

    codice, uscita, errori = chiedi(json.dumps({"hook_event_name": "PreToolUse", "tool_name": "Read",
                                                "tool_input": {"file_path": home + "\\.ssh\\id_rsa"}}))
    assert codice == 0, (codice, errori)
    decisione = json.loads(uscita)["hookSpecificOutput"]
    assert decisione["permissionDecision"] == "deny" and "reserved" in decisione["permissionDecisionReason"], uscita
    codice, uscita, errori = chiedi(json.dumps({"hook_event_name": "PreToolUse", "tool_name": "Bash",
                                                "tool_input": {"command": "dir"}}))
    assert (codice, uscita) == (0, ""), (codice, uscita, errori)
    codice, uscita, errori = chiedi("{non json")
    assert codice == 2 and uscita == "" and errori.strip(), (codice, uscita, errori)
    codice, _, errori = chiedi("{}", ("--home", home))
    assert codice == 2 and errori.strip(), (codice, errori)
    return "velandrino-giudice.exe: a key of the profile refused, a command left to Claude Code, what it cannot judge refused"


def main():
    comando = windows_path(sys.argv[1])
    controlli = [controlla_ambiente, controlla_figlio_fermo, controlla_applicazione_caduta, controlla_risorse,
                 controlla_benvenuto, controlla_giudice, controlla_chat]
    return esegui_controlli(controlli, lambda: Prova(comando))


if __name__ == "__main__":
    sys.exit(main())
