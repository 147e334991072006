#include "app/comune/processo.hpp"
#include "app/comune/rapporto_ambiente.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/testo.hpp"
#include "piattaforma/windows/sistema.hpp"

namespace vrk::comune {

namespace {

// Bounded like a Node's answer to --version, so that the report always comes.
constexpr std::uint64_t secondi_ver = 10;

}  // namespace

std::optional<std::string> descrizione_di_questo_sistema() {
    // The Windows folder's own cmd.exe: a cmd.exe earlier on the PATH could answer anything.
    const auto cmd = percorsi::unisci_percorso(percorsi::cerca_cartelle_programmi().systemroot, {"System32", "cmd.exe"});
    const processo::DescrizioneComando comando{
        .programma = cmd, .argomenti = {"/d", "/c", "ver"}, .console = processo::Console::Nascosta};
    const auto uscita = esegui_processo(comando, std::nullopt, secondi_ver);
    if (!uscita || uscita->codice != 0) return std::nullopt;
    return windows::descrizione_sistema(testo::taglia(uscita->uscita));
}

std::string processore_di_questo_computer() {
    // The machine's own processor, also under a 32-bit or emulated process.
    SYSTEM_INFO info{};
    ::GetNativeSystemInfo(&info);
    switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64: return "x86_64";
    case PROCESSOR_ARCHITECTURE_ARM64: return "ARM64";
    case PROCESSOR_ARCHITECTURE_INTEL: return "x86";
    case PROCESSOR_ARCHITECTURE_ARM: return "ARM";
    default: return "?";
    }
}

}  // namespace vrk::comune
