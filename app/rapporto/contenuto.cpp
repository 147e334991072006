// What the technical report holds: versions and settings, the tails of the error logs, the tail
// of the approvals register, the build and the welcome plan, the linked services.
#include "app/rapporto/rapporto.hpp"

#include "app/comune/file.hpp"
#include "app/comune/impostazioni.hpp"
#include "app/comune/log.hpp"
#include "app/comune/programmi.hpp"
#include "app/comune/rapporto_ambiente.hpp"
#include "app/comune/redazione.hpp"
#include "app/connessioni/connessioni.hpp"
#include "app/pannello/pannello.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/tempo.hpp"
#include "piattaforma/testo.hpp"


#include <array>
#include <cmath>
#include <cstdio>

namespace vrk::rapporto {

namespace {

namespace pp = percorsi;

struct Coda {
    std::string_view nome;
    std::size_t righe;
};

struct ParolaStato {
    std::string_view file, mostrata;
};
constexpr auto parole_costruzione = std::to_array<ParolaStato>({
    {"fermata", "ferma"},
    {"in-corso", "in corso"},
    {"completata", "completata"},
    {"mai-partita", "non ancora partita"},
});

const json* oggetto_o_nulla(const json* valore) { return valore && valore->is_object() ? valore : nullptr; }

std::string testo_o_vuoto(const json& oggetto, std::string_view chiave) {
    const json* valore = membro(oggetto, chiave);
    return valore && valore->is_string() ? valore->get<std::string>() : std::string();
}

std::string riga_telegram(const json& t) {
    const auto vero = [&](std::string_view chiave) {
        const json* v = membro(t, chiave);
        return v && v->is_boolean() && v->get<bool>();
    };
    const auto si_no = [&](std::string_view chiave) { return std::string(vero(chiave) ? "sì" : "no"); };
    const std::string stato = vero("attivo") ? "attivo" : vero("collegato") ? "collegato, da attivare" : "da collegare";
    const json* vocali = membro(t, "vocali");
    return "telegram: " + stato + " (chiave " + si_no("chiave") + ", chat " + si_no("chat") + ", ponte " + si_no("ponte") +
           ", ascolto " + si_no("ascolto") + ", vocali " + (vocali && vocali->is_string() ? vocali->get<std::string>() : "no") +
           ")";
}

std::vector<std::string> righe_versione(std::string_view home, const json& impostazioni) {
    const auto claude = comune::trova_claude(home);
    const auto versione_claude = claude ? comune::versione_claude(home, *claude) : std::nullopt;
    const json* automatico = membro(impostazioni, "auto");
    const json* modello = membro(impostazioni, "modello");
    return {
        "app: " + std::string(VRK_VERSIONE),
        "claude: " + versione_claude.value_or("-"),
        // The key stays as readers of earlier reports know it; the value is this machine's.
        "mac: " + comune::processore_di_questo_computer(),
        std::string("lingua: ") + (inglese() ? "en" : "it") + "  auto: " + (automatico ? automatico->dump() : "true") +
            "  cervello: " + (modello && modello->is_string() ? modello->get<std::string>() : "sonnet"),
        "quando: " + tempo::adesso_locale(tempo::Formato::ConFuso),
        // Which system the report comes from, and its version: support reads Linux and Windows
        // reports alike.
        "sistema: " + std::string(comune::sistema) + " · " + comune::descrizione_di_questo_sistema().value_or("?"),
    };
}

std::string riga_costruzione(const json& stato, std::string_view cartella) {
    const json* parola = membro(stato, "stato");
    if (!parola || !parola->is_string())
        return pannello::script_costruzione(cartella) ? "costruzione: non ancora partita"
                                                      : "costruzione: non ancora partita (il motore arriva con il codice del Kit)";
    std::string riga = "costruzione: ";
    std::string mostrata = parola->get<std::string>();
    for (const auto& voce : parole_costruzione)
        if (mostrata == voce.file) mostrata = voce.mostrata;
    riga += mostrata;
    if (const json* avanzamento = oggetto_o_nulla(membro(stato, "avanzamento"))) {
        const json* percentuale = membro(*avanzamento, "percentuale");
        if (percentuale && percentuale->is_number()) {
            char numero[64];
            // Halves away from zero; a very large number keeps its digits.
            std::snprintf(numero, sizeof numero, "%.0f", std::round(percentuale->get<double>()) + 0.0);
            riga += ", " + std::string(numero) + "%";
        }
    }
    if (const json* motivo = membro(stato, "motivo"); motivo && motivo->is_string()) riga += ", motivo: " + motivo->get<std::string>();
    return riga;
}

void righe_elenco(std::vector<std::string>& righe, const json* elenco, std::string_view parola, bool con_arrivo) {
    if (!elenco || !elenco->is_array()) return;
    for (const auto& elemento : *elenco) {
        std::string riga = "  " + std::string(parola) + " " + testo_o_vuoto(elemento, "id") + " \u00B7 " + testo_o_vuoto(elemento, "titolo") +
                           " \u00B7 " + testo_o_vuoto(elemento, "stato");
        if (con_arrivo && oggetto_o_nulla(membro(elemento, "in_arrivo"))) riga += " (in arrivo)";
        righe.push_back(std::move(riga));
    }
}

}  // namespace

std::vector<std::string> coda_del_file(const std::string& percorso, std::size_t n, std::string_view home) {
    std::vector<std::string> righe;
    const auto testo_file = comune::leggi_testo(percorso);
    if (!testo_file || !testo::utf8_valido(*testo_file)) return righe;
    const auto tutte = testo::righe(*testo_file);
    const auto inizio = tutte.size() > n ? tutte.size() - n : 0;
    for (std::size_t i = inizio; i < tutte.size(); ++i) righe.push_back(comune::pulisci_testo(tutte[i], home));
    return righe;
}

std::string riga_collegamento(std::string_view nome, const json* valore) {
    const json* stato = valore && valore->is_object() ? membro(*valore, "stato") : nullptr;
    const std::string parola = stato && stato->is_string() ? stato->get<std::string>() : "sconosciuto";
    std::string riga = std::string(nome) + ": " + parola;
    const json* lettura = valore && valore->is_object() ? membro(*valore, "lettura") : nullptr;
    if ((parola == "collegato" || parola == "errore") && lettura && lettura->is_string())
        riga += ", lettura " + lettura->get<std::string>();
    return riga;
}

json impostazioni_rapporto(guscio::Applicazione& app) {
    const auto file = comune::percorso_app_json(app.cartella_configurazione);
    const json impostazioni = file ? comune::leggi_json(*file) : json::object();
    const json* automatico = membro(impostazioni, "auto");
    return {{"auto", automatico && automatico->is_boolean() ? automatico->get<bool>() : true},
            {"modello", comune::modello_scelto(file)}};
}

std::vector<Voce> componi_rapporto(std::string_view cartella, std::string_view home, const json& impostazioni) {
    const auto supporto = comune::cartella_supporto(home);
    const Coda errori[] = {{"ultimo-errore.json", 40}, {"avvisi.log", 80}};
    std::vector<std::string> righe_errori;
    const auto aggiungi = [&](const std::string& file, std::size_t n) {
        for (auto& riga : coda_del_file(file, n, home)) righe_errori.push_back(std::move(riga));
    };
    for (const auto& coda : errori) aggiungi(pp::unisci_percorso(supporto, {coda.nome}), coda.righe);
    aggiungi(pp::unisci_percorso(cartella, {".vrk", "costruzione", "app-uscite.log"}), 60);
    aggiungi(pp::unisci_percorso(home, {"dorvanta", "ascolto", "ascolto.log"}), 60);
    aggiungi(pp::unisci_percorso(home, {"dorvanta", "telegram", "bridge.log"}), 40);

    const json stato = comune::leggi_json(pp::unisci_percorso(cartella, {".vrk", "costruzione", "stato.json"}));
    const json piano = comune::leggi_json(pp::unisci_percorso(cartella, {".vrk", "benvenuto", "piano.json"}));
    std::vector<std::string> passi = {riga_costruzione(stato, cartella)};
    righe_elenco(passi, membro(stato, "pezzi"), "pezzo", true);
    righe_elenco(passi, membro(piano, "passi"), "passo", false);

    const json collegamenti = connessioni::leggi_collegamenti(home);
    std::vector<Voce> voci = {
        {std::string(tr("Versione dell'app e del sistema", "App and system version")), "versione.txt", righe_versione(home, impostazioni)},
        {std::string(tr("Log degli errori", "Error log")), "errori.txt", std::move(righe_errori)},
        {std::string(tr("Registro delle approvazioni", "Approvals log")), "approvazioni.md",
         coda_del_file(pp::unisci_percorso(cartella, {"registro", "approvazioni.md"}), 200, home)},
        {std::string(tr("Stato dei passi", "Steps status")), "passi.txt", std::move(passi)},
        {std::string(tr("Collegamenti", "Connections")), "collegamenti.txt",
         {riga_collegamento("gmail", membro(collegamenti, "gmail")), riga_collegamento("calendario", membro(collegamenti, "calendario")),
          riga_telegram(connessioni::stato_telegram(home))}},
    };
    // Whatever a state file or a setting holds, no secret leaves in the clear: every line is
    // cleaned, also those built here (a tail line is cleaned once more without change).
    for (auto& voce : voci)
        for (auto& riga : voce.righe) riga = comune::pulisci_testo(riga, home);
    return voci;
}

}  // namespace vrk::rapporto
