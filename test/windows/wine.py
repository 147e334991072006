"""What the Windows checks under Wine share: the Wine loader, paths between the host and the
prefix, the host's own process list, and a tree of processes whose life can be read from outside.

Wine's tasklist prints nothing, so whether a process still runs is read where it cannot lie: the
host's process list (every process of the prefix is a host process whose command line is the
Windows one) and a log that the process itself keeps writing.
"""
import functools
import os
import subprocess
import time

WINE = os.environ.get("VRK_WINE64", "/usr/lib/wine/wine64")


def windows_path(percorso):
    """A host path as Wine's Z: drive shows it."""
    return "Z:" + os.path.abspath(percorso).replace("/", "\\")


@functools.lru_cache(maxsize=None)
def percorso_host(percorso_windows):
    """A Windows path of the prefix as the host sees it. winepath now and then answers nothing on a
    busy machine: it is asked again before that counts."""
    for _ in range(3):
        uscita = subprocess.run([WINE, "winepath", "-u", percorso_windows], capture_output=True, text=True,
                                timeout=60, env=dict(os.environ, WINEDEBUG="-all"))
        if uscita.stdout.strip():
            return uscita.stdout.strip()
    raise AssertionError(f"winepath has no host path for {percorso_windows}: {uscita.stderr}")


def processi_host(frammento):
    """The host's process ids whose command line holds `frammento`."""
    trovati = []
    for voce in os.listdir("/proc"):
        if not voce.isdigit():
            continue
        try:
            with open(f"/proc/{voce}/cmdline", "rb") as f:
                riga = f.read().replace(b"\0", b" ").decode("utf-8", "replace")
        except OSError:
            continue
        if frammento in riga:
            trovati.append(int(voce))
    return trovati


class AlberoAppeso:
    """A program that never ends (`node.cmd`, standing for a Node that never answers) whose child
    starts a grandchild that writes one line a second to its own log."""

    def __init__(self, cartella):
        self.segno = "nipote-" + os.path.basename(cartella)
        self.log = os.path.join(cartella, "nipote.log")
        nipote = os.path.join(cartella, self.segno + ".cmd")
        with open(nipote, "w", newline="\r\n") as f:
            f.write(f'@echo off\n:giro\necho %time%>>"{windows_path(self.log)}"\nping -n 2 127.0.0.1 >nul\ngoto giro\n')
        self.programma = os.path.join(cartella, "node.cmd")
        with open(self.programma, "w", newline="\r\n") as f:
            f.write(f'@echo off\ncmd /d /c "{windows_path(nipote)}"\n')

    def righe(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                return len(f.readlines())
        except FileNotFoundError:
            return 0

    def attendi_partenza(self, limite=60):
        """Waits until the grandchild has written its first line."""
        fine = time.monotonic() + limite
        while self.righe() == 0:
            if time.monotonic() > fine:
                raise AssertionError("the grandchild never started")
            time.sleep(0.2)

    def vivi(self):
        return processi_host(self.segno)

    def controlla_finito(self):
        """Fails unless the grandchild is gone from the host's process list within a few seconds
        and its log then stays as it is for longer than it takes to write a line."""
        fine = time.monotonic() + 10
        while self.vivi() and time.monotonic() < fine:
            time.sleep(0.2)
        rimasti = self.vivi()
        assert not rimasti, f"the grandchild still runs as host processes {rimasti}"
        prima = self.righe()
        time.sleep(2.5)
        assert self.righe() == prima, f"the grandchild's log grew from {prima} to {self.righe()} lines"
        return prima


def esegui_controlli(controlli, prepara):
    """Runs each check with a fixture of its own (`prepara()`, closed afterwards with `chiudi`),
    prints what each proved or why it failed, then a summary; the exit status."""
    falliti = 0
    for controllo in controlli:
        prova = prepara()
        try:
            print("ok  ", controllo(prova), flush=True)
        except Exception as e:  # noqa: BLE001 - every failure is reported, then the next check runs
            falliti += 1
            print("FAIL", controllo.__name__, e, flush=True)
        finally:
            prova.chiudi()
    print(f"{len(controlli) - falliti} passed, {falliti} failed")
    return 1 if falliti else 0
