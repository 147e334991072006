// The text of a visible terminal's start in both flavours.
#include "piattaforma/terminale.hpp"

#include "piattaforma/testo.hpp"

#include <array>

namespace vrk::terminale {

namespace windows {

std::string virgolette_powershell(std::string_view t) {
    std::string uscita = "'";
    for (std::size_t pos = 0; pos < t.size();) {
        const std::size_t inizio = pos;
        const auto c = testo::leggi_carattere(t, pos);
        const auto pezzo = t.substr(inizio, pos - inizio);
        // PowerShell reads every one of these quotes as an apostrophe, so each must be doubled.
        if (c && (*c == U'\'' || (*c >= 0x2018 && *c <= 0x201B))) uscita.append(pezzo);
        uscita.append(pezzo);
    }
    uscita += '\'';
    return uscita;
}

processo::DescrizioneComando apri_terminale(std::string_view systemroot, std::string_view cartella,
                                            std::string_view programma, std::span<const std::string> argomenti) {
    std::string script = "$Host.UI.RawUI.WindowTitle = '";
    script.append(titolo).append("'; Set-Location -LiteralPath ").append(virgolette_powershell(cartella));
    script.append("; & ").append(virgolette_powershell(programma));
    for (const auto& argomento : argomenti) script.append(" ").append(virgolette_powershell(argomento));
    return {
        .programma = percorsi::windows::unisci_percorso(systemroot,
                                                        {"System32", "WindowsPowerShell", "v1.0", "powershell.exe"}),
        .argomenti = {"-NoExit", "-NoProfile", "-ExecutionPolicy", "Bypass", "-Command", std::move(script)},
        .console = processo::Console::NuovaFinestra,
    };
}

}  // namespace windows

namespace posix {

namespace {

struct VoceEmulatore {
    std::string_view nome;
    Convenzione convenzione;
};

// Emulators whose own argument rules differ from xterm's -e; the Debian wrappers
// (gnome-terminal.wrapper and the like) translate -e themselves and keep the default.
constexpr auto emulatori = std::to_array<VoceEmulatore>({
    {"gnome-terminal", Convenzione::DoppioTrattino},
    {"gnome-terminal.real", Convenzione::DoppioTrattino},
    {"kgx", Convenzione::DoppioTrattino},
    {"ptyxis", Convenzione::DoppioTrattino},
    {"xfce4-terminal", Convenzione::MenoX},
    {"mate-terminal", Convenzione::MenoX},
    {"terminator", Convenzione::MenoX},
    {"kitty", Convenzione::Diretta},
    {"foot", Convenzione::Diretta},
});

// The title goes out as an escape sequence, which every emulator understands.
constexpr std::string_view script_sh =
    "printf '\\033]0;%s\\007' \"$0\"; cd -- \"$1\" && shift && \"$@\"; exec \"${SHELL:-/bin/sh}\"";

}  // namespace

Convenzione convenzione_emulatore(std::string_view nome_reale) {
    for (const auto& voce : emulatori)
        if (voce.nome == nome_reale) return voce.convenzione;
    return Convenzione::MenoE;
}

processo::DescrizioneComando apri_terminale(std::string_view emulatore, std::string_view cartella,
                                            std::string_view programma, std::span<const std::string> argomenti) {
    const auto taglio = emulatore.rfind('/');
    const auto nome = taglio == std::string_view::npos ? emulatore : emulatore.substr(taglio + 1);
    processo::DescrizioneComando d{.programma = std::string(emulatore), .console = processo::Console::NuovaFinestra};
    switch (convenzione_emulatore(nome)) {
    case Convenzione::MenoE: d.argomenti.emplace_back("-e"); break;
    case Convenzione::MenoX: d.argomenti.emplace_back("-x"); break;
    case Convenzione::DoppioTrattino: d.argomenti.emplace_back("--"); break;
    case Convenzione::Diretta: break;
    }
    // $0 of the script is the window's title; $1 the folder; the rest the program and its words.
    for (std::string_view parola : {std::string_view("/bin/sh"), std::string_view("-c"), script_sh, titolo, cartella,
                                    programma})
        d.argomenti.emplace_back(parola);
    d.argomenti.insert(d.argomenti.end(), argomenti.begin(), argomenti.end());
    return d;
}

}  // namespace posix

// The same on every system, over its own `prepara_terminale`.
Esito<> apri_terminale_visibile(std::string_view cartella, std::string_view programma,
                                std::span<const std::string> argomenti) {
    PROVA_ASSEGNA(descrizione, prepara_terminale(cartella, programma, argomenti));
    return processo::avvia_staccato(descrizione);
}

}  // namespace vrk::terminale
