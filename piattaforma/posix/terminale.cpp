// A visible terminal on POSIX desktops: the x-terminal-emulator alternative, found by our own PATH
// search and resolved to the emulator it names.
#include "piattaforma/lingua.hpp"
#include "piattaforma/terminale.hpp"

#include <climits>
#include <cstdlib>

namespace vrk::terminale {

std::string_view nome_terminale() noexcept { return "x-terminal-emulator"; }

Esito<processo::DescrizioneComando> prepara_terminale(std::string_view cartella, std::string_view programma,
                                                      std::span<const std::string> argomenti) {
    const auto path = processo::valore_in(processo::ambiente_attuale(), "PATH").value_or("");
    const auto alternativa = processo::cerca_nel_path("x-terminal-emulator", path);
    if (!alternativa)
        return errore(TipoErrore::Avvio,
                      std::string(tr("Nessun terminale trovato: installa un emulatore di terminale "
                                     "(x-terminal-emulator) e riprova.",
                                     "No terminal found: install a terminal emulator (x-terminal-emulator) and "
                                     "try again.")));
    char reale[PATH_MAX];
    const std::string emulatore = ::realpath(alternativa->c_str(), reale) ? reale : *alternativa;
    return posix::apri_terminale(emulatore, cartella, programma, argomenti);
}

}  // namespace vrk::terminale
