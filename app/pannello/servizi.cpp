// The two runners between the services' commands and the system's service manager: the services
// script among the resources (systemctl --user on Linux) and the launchctl road of dry-run mode.
#include "app/pannello/interno.hpp"
#include "app/pannello/pannello.hpp"

#include "app/comune/ambiente_figli.hpp"
#include "app/comune/kit.hpp"
#include "app/comune/log.hpp"
#include "app/comune/processo.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"

namespace vrk::pannello {

namespace {

constexpr std::uint64_t secondi_servizi = 120;
// The fake launchctl of the tests answers at once; a hung one must not hold a command forever.
constexpr std::uint64_t secondi_launchctl = 30;

VRK_OSPITE_WINDOWS namespace windows {
constexpr Testo non_disponibile{"Su Windows questa parte non c'è ancora.", "This part isn’t available on Windows yet."};
}
VRK_OSPITE_POSIX namespace posix {
constexpr Testo non_disponibile{"Su Linux questa parte non c'è ancora.", "This part isn’t available on Linux yet."};
}

}  // namespace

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

EsitoLaunchctl esegui_launchctl(std::span<const std::string> argomenti) {
    if (!e_a_secco()) return {113, std::string(non_disponibile())};
    const auto programma = comune::variabile_di_prova_piena("VRK_LAUNCHCTL");
    if (!programma) {
        comune::scrivi_log_installer(interno::riga_servizi_a_secco(argomenti));
        return {113, ""};
    }
    processo::DescrizioneComando comando{.programma = *programma, .argomenti = {argomenti.begin(), argomenti.end()}};
    for (const char* nome : {"FINTO_LAUNCHCTL_LOG", "FINTO_LAUNCHCTL_DIR"})
        if (auto valore = variabile(nome)) comando.imposta.emplace_back(nome, std::move(*valore));
    auto uscita = comune::esegui_processo(comando, std::nullopt, secondi_launchctl);
    if (!uscita && uscita.error().tipo == TipoErrore::TempoScaduto)
        return {-1, std::string(tr("launchctl non ha risposto in 30 secondi.", "launchctl didn’t answer within 30 seconds."))};
    if (!uscita) return {-1, uscita.error().messaggio};
    return {static_cast<std::int32_t>(uscita->codice), uscita->uscita + uscita->errori};
}

}  // namespace vrk::pannello

namespace vrk::pannello::interno {

std::string bersaglio_launchd(std::string_view etichetta) {
    return std::string(dominio_launchd) + "/" + std::string(etichetta);
}

std::string definizione_launchd(std::string_view home, std::string_view etichetta) {
    return percorsi::unisci_percorso(home, {cartella_definizioni, std::string(etichetta) + ".plist"});
}

namespace {

// The label a launchctl argument names: the end of "gui/501/<label>", or the name of
// "<folder>/<label>.plist".
std::string etichetta_di(std::string_view argomento) {
    auto nome = argomento.substr(argomento.rfind('/') + 1);
    if (nome.ends_with(".plist")) nome.remove_suffix(6);
    return std::string(nome);
}

struct Verbo {
    std::string_view launchctl, sistema;
};

std::string riga_a_secco(std::span<const std::string> argomenti, std::span<const Verbo> verbi, std::string_view programma,
                         std::string (*bersaglio)(std::string_view etichetta)) {
    std::string riga = "launchctl";
    for (const auto& argomento : argomenti) riga += " " + argomento;
    if (argomenti.empty()) return riga;
    for (const auto& verbo : verbi) {
        if (verbo.launchctl != argomenti.front()) continue;
        std::string uscita = std::string(programma) + " " + std::string(verbo.sistema);
        if (argomenti.size() > 1 && argomenti.back() != dominio_launchd) uscita += " " + bersaglio(etichetta_di(argomenti.back()));
        return uscita;
    }
    return riga;
}

}  // namespace

namespace windows {
std::string riga_servizi_a_secco(std::span<const std::string> argomenti) {
    constexpr Verbo verbi[] = {{"print", "/Query"}, {"print-disabled", "/Query"}, {"bootstrap", "/Run"},
                               {"kickstart", "/Run"}, {"bootout", "/End"}, {"disable", "/Change /DISABLE"}};
    return riga_a_secco(argomenti, verbi, "schtasks", [](std::string_view etichetta) {
        return "/TN " + std::string(etichetta);
    });
}
}  // namespace windows

namespace posix {
std::string riga_servizi_a_secco(std::span<const std::string> argomenti) {
    constexpr Verbo verbi[] = {{"print", "status"},     {"print-disabled", "list-unit-files"}, {"bootstrap", "start"},
                               {"kickstart", "restart"}, {"bootout", "stop"},                 {"disable", "disable"}};
    return riga_a_secco(argomenti, verbi, "systemctl --user", [](std::string_view etichetta) {
        return std::string(etichetta) + ".service";
    });
}
}  // namespace posix

std::string unita_systemd(std::string_view home, std::string_view etichetta) {
    const auto cartelle = percorsi::cartelle_con_home(std::string(home));
    return percorsi::unisci_percorso(cartelle.appdata, {"systemd", "user", std::string(etichetta) + ".service"});
}

}  // namespace vrk::pannello::interno
