// A visible terminal on Windows: a new Windows PowerShell console under the Windows folder.
#include "piattaforma/terminale.hpp"

namespace vrk::terminale {

std::string_view nome_terminale() noexcept { return "PowerShell"; }

Esito<processo::DescrizioneComando> prepara_terminale(std::string_view cartella, std::string_view programma,
                                                      std::span<const std::string> argomenti) {
    const auto systemroot = percorsi::cerca_cartelle_programmi().systemroot;
    return windows::apri_terminale(systemroot, cartella, programma, argomenti);
}

} // namespace vrk::terminale
