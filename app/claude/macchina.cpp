#include "app/claude/claude.hpp"

#include "app/comune/processo.hpp"
#include "app/comune/programmi.hpp"
#include "app/comune/rapporto_ambiente.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/parole.hpp"
#include "piattaforma/testo.hpp"

#include <cstdio>

namespace vrk::claude {

namespace {

constexpr std::uint64_t secondi_architettura = 10;

// A short run's trimmed standard output when it succeeds.
std::optional<std::string> esegui_programma_breve(const std::string& programma, std::vector<std::string> argomenti) {
    const processo::DescrizioneComando comando{
        .programma = programma, .argomenti = std::move(argomenti), .console = processo::Console::Nascosta};
    const auto uscita = comune::esegui_processo(comando, std::nullopt, secondi_architettura);
    if (!uscita || uscita->codice != 0) return std::nullopt;
    return std::string(testo::taglia(uscita->uscita));
}

}  // namespace

std::string origine_mostrata(std::string_view origine) {
    if (origine == "sistema") return std::string(tr("sistema", "from the Mac"));
    if (origine == "incorporato") return std::string(tr("incorporato", "built in"));
    return std::string(origine);
}

std::string riga_macchina(const std::optional<comune::SceltaNode>& node, const std::optional<std::string>& architettura) {
    std::string riga = std::string(tr("Questo Mac: ", "This Mac: ")) + comune::processore_di_questo_computer() + " · ";
    if (!node) riga += std::string(tr("Node non trovato", "Node not found"));
    else riga += "Node " + node->versione + " " + origine_mostrata(node->origine) + " (" + architettura.value_or("?") + ")";
    // Written for the Mac; the line names the computer the app runs on.
    return parole::del_computer(riga);
}

Esito<json> questo_mac() {
    const auto node = comune::scegli_node(percorsi::cartella_home());
    std::optional<std::string> architettura;
    if (node) architettura = esegui_programma_breve(node->percorso, {"-p", "process.arch"});
    const auto riga = riga_macchina(node, architettura);
    if (e_a_secco()) std::fprintf(stderr, "%s\n", riga.c_str());
    return riga;
}

}  // namespace vrk::claude
