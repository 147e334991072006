// The state of the secretary's two background services, the bot and the bridge, as one object
// built afresh at every call from the service manager and the files.
#include "app/pannello/interno.hpp"
#include "app/pannello/pannello.hpp"

#include "app/comune/file.hpp"
#include "app/comune/kit.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/cerca.hpp"
#include "piattaforma/testo.hpp"


namespace vrk::pannello::interno {

namespace {

constexpr std::size_t massimo_ultima_uscita = 60;
constexpr std::string_view inizio_versione = "PONTE_VERSIONE = \"";

bool vero(const json& oggetto, std::string_view chiave) {
    const json* valore = membro(oggetto, chiave);
    return valore && valore->is_boolean() && valore->get<bool>();
}

StatoServizio leggi_servizio_launchd(std::string_view home, std::string_view etichetta, std::string_view elenco) {
    StatoServizio stato;
    stato.installato = e_file(definizione_launchd(home, etichetta));
    const std::string argomenti[] = {"print", bersaglio_launchd(etichetta)};
    const auto esito = esegui_launchctl(argomenti);
    stato.caricato = esito.codice == 0;
    if (stato.caricato) leggi_print_launchd(esito.testo, stato);
    stato.spento = servizio_disattivato(elenco, etichetta);
    return stato;
}

// ffmpeg anywhere the program search looks, or the bridge's own media tools.
bool video_possibile(std::string_view home) {
    const auto npmrc = comune::leggi_testo(percorsi::unisci_percorso(home, {".npmrc"})).value_or("");
    for (const auto& candidato : cerca::candidati_programma("ffmpeg", percorsi::cartelle_con_home(std::string(home)), npmrc))
        if (e_file(candidato)) return true;
    return e_file(percorsi::unisci_percorso(home, python_ponte)) &&
           e_file(percorsi::unisci_percorso(home, {"dorvanta", "telegram", "media.py"}));
}

std::optional<VersionePonte> versione_ponte_app() {
    if (auto prova = comune::variabile_di_prova_piena("VRK_PONTE_APP")) return leggi_versione_ponte(*prova);
    const auto risorsa = comune::percorso_risorsa("resources/pannello/telegram/bridge.py");
    if (!risorsa) return std::nullopt;
    return leggi_versione_ponte(*risorsa);
}

}  // namespace

json in_json(const StatoServizio& stato) {
    return {
        {"installato", stato.installato},
        {"caricato", stato.caricato},
        {"acceso", stato.acceso},
        {"pid", stato.pid ? json(*stato.pid) : json(nullptr)},
        {"ultima_uscita", stato.ultima_uscita ? json(*stato.ultima_uscita) : json(nullptr)},
        {"spento", stato.spento},
    };
}

StatoServizio leggi_servizio_windows(const std::optional<json>& risposta, std::string_view etichetta) {
    StatoServizio stato;
    const json* servizi = risposta ? membro(*risposta, "servizi") : nullptr;
    const json* voce = servizi ? membro(*servizi, etichetta) : nullptr;
    if (!voce || !voce->is_object()) return stato;
    stato.installato = vero(*voce, "installato");
    stato.caricato = vero(*voce, "caricato");
    stato.acceso = vero(*voce, "acceso");
    stato.spento = vero(*voce, "spento");
    if (const json* pid = membro(*voce, "pid"); stato.acceso && pid) {
        if (pid->is_number_unsigned()) stato.pid = pid->get<std::uint64_t>();
        if (pid->is_number_integer() && !pid->is_number_unsigned() && pid->get<std::int64_t>() >= 0)
            stato.pid = static_cast<std::uint64_t>(pid->get<std::int64_t>());
    }
    if (const json* uscita = membro(*voce, "ultima_uscita"); uscita && uscita->is_string())
        stato.ultima_uscita = std::string(testo::primi_caratteri(uscita->get_ref<const std::string&>(), massimo_ultima_uscita));
    return stato;
}

void leggi_print_launchd(std::string_view testo, StatoServizio& stato) {
    bool in_corso = false;
    constexpr std::string_view inizio_pid = "pid = ";
    constexpr std::string_view inizio_uscita = "last exit code = ";
    for (auto riga : testo::righe(testo)) {
        riga = testo::taglia(riga);
        if (riga == "state = running") {
            in_corso = true;
        } else if (riga.starts_with(inizio_pid)) {
            stato.pid = numero_u64(testo::taglia(riga.substr(inizio_pid.size())));
        } else if (riga.size() > 16 && riga.starts_with(inizio_uscita)) {
            const auto resto = testo::taglia(riga.substr(inizio_uscita.size()));
            stato.ultima_uscita = std::string(testo::primi_caratteri(resto, massimo_ultima_uscita));
        }
    }
    stato.acceso = in_corso || stato.pid.has_value();
}

bool servizio_disattivato(std::string_view elenco, std::string_view etichetta) {
    const std::string inizio = "\"" + std::string(etichetta) + "\"";
    for (auto riga : testo::righe(elenco)) {
        riga = testo::taglia(riga);
        if (riga.starts_with(inizio) && (riga.ends_with("=> disabled") || riga.ends_with("=> true"))) return true;
    }
    return false;
}

VersionePonte versione_ponte_da_testo(std::string_view testo) {
    for (auto riga : testo::righe(testo)) {
        if (!riga.starts_with(inizio_versione)) continue;
        auto versione = riga.substr(inizio_versione.size());
        versione = versione.substr(0, versione.find('"'));
        const auto punto = versione.find('.');
        if (punto == std::string_view::npos) return {};
        const auto maggiore = numero_u32(versione.substr(0, punto));
        const auto minore = numero_u32(versione.substr(punto + 1));
        if (!maggiore || !minore) return {};
        return {*maggiore, *minore};
    }
    return {};
}

std::optional<VersionePonte> leggi_versione_ponte(const std::string& file) {
    const auto testo = comune::leggi_testo(file);
    if (!testo || !testo::utf8_valido(*testo)) return std::nullopt;
    return versione_ponte_da_testo(*testo);
}

std::string_view parola_stato(bool collegato, const StatoServizio& p, const StatoServizio& a) {
    if (!collegato) return "da-collegare";
    if (!p.installato && !a.installato) return "da-accendere";
    if (p.acceso && a.acceso) return "acceso";
    const auto spento = [](const StatoServizio& s) { return s.spento || !s.installato; };
    if (spento(p) && spento(a) && !p.acceso && !a.acceso) return "spento";
    if (p.acceso || a.acceso) return "a-meta";
    return "fermo";
}

}  // namespace vrk::pannello::interno

namespace vrk::pannello {

using namespace interno;

ServiziInstallati servizi_installati(std::string_view home) {
    if (!e_a_secco()) return servizi_definiti(home);
    return {e_file(definizione_launchd(home, etichetta_ponte)), e_file(definizione_launchd(home, etichetta_ascolto))};
}

json stato_servizi() {
    const auto home = percorsi::cartella_home();
    StatoServizio ponte;
    StatoServizio ascolto;
    json telegram;
    if (e_a_secco()) {
        const std::string disattivati[] = {"print-disabled", std::string(dominio_launchd)};
        const auto elenco = esegui_launchctl(disattivati).testo;
        ponte = leggi_servizio_launchd(home, etichetta_ponte, elenco);
        ascolto = leggi_servizio_launchd(home, etichetta_ascolto, elenco);
        telegram = stato_telegram(home, {ponte.installato, ascolto.installato});
    } else {
        // One run of the services script answers both the services' state and Telegram's.
        const std::string azione[] = {"stato-tutti"};
        const auto risposta = avvia_servizi_windows(azione);
        ponte = leggi_servizio_windows(risposta, etichetta_ponte);
        ascolto = leggi_servizio_windows(risposta, etichetta_ascolto);
        telegram = stato_telegram(home, servizi_definiti(home, risposta));
    }

    const auto installato = leggi_versione_ponte(percorsi::unisci_percorso(home, {"dorvanta", "telegram", "bridge.py"}));
    const auto app = versione_ponte_app();
    const json* vocali = membro(telegram, "vocali");
    json stato = {
        {"stato", parola_stato(vero(telegram, "collegato"), ponte, ascolto)},
        {"ponte", in_json(ponte)},
        {"ascolto", in_json(ascolto)},
        {"vocali", vocali ? *vocali : json(nullptr)},
        {"ponte_da_aggiornare", installato && app && *installato < *app},
        {"versione_ponte", installato ? json(std::to_string(installato->maggiore) + "." + std::to_string(installato->minore))
                                      : json(nullptr)},
        {"video", video_possibile(home)},
    };
    stato["telegram"] = std::move(telegram);
    return stato;
}

Esito<json> velandrino_stato() { return stato_servizi(); }

}  // namespace vrk::pannello
