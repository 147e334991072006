#include "app/pannello/pannello.hpp"

#include "app/comune/ambiente_figli.hpp"
#include "app/comune/kit.hpp"
#include "app/comune/processo.hpp"
#include "app/comune/programmi.hpp"

namespace vrk::pannello {

namespace {
constexpr std::uint64_t secondi_servizi = 120;
}

std::optional<json> avvia_servizi_windows(std::span<const std::string> azioni) {
    const auto home = percorsi::cartella_home();
    const auto node = comune::scegli_node(home);
    if (!node) return std::nullopt;
    std::string script;
    if (auto prova = comune::variabile_di_prova_piena("VRK_SERVIZI_WINDOWS")) {
        script = std::move(*prova);
    } else {
        auto risorsa = comune::percorso_risorsa(script_servizi);
        if (!risorsa) return std::nullopt;
        script = std::move(*risorsa);
    }

    processo::DescrizioneComando comando{.programma = node->percorso, .argomenti = {script}};
    comando.argomenti.insert(comando.argomenti.end(), azioni.begin(), azioni.end());
    const std::string programmi[] = {node->percorso};
    comune::ambiente_base(comando, home, programmi, {});
    // A missing script is only a run that prints nothing readable.
    auto uscita = comune::esegui_processo(comando, std::nullopt, secondi_servizi);
    if (!uscita) return std::nullopt;
    return comune::leggi_json_uscita(uscita->uscita);
}

void riprendi_servizi_interrotti() {
    const std::string azione[] = {"riprendi-se-interrotto"};
    (void)avvia_servizi_windows(azione);
}

}  // namespace vrk::pannello
