#include "app/aggiornamento/interno.hpp"

#include "app/comune/file.hpp"
#include "app/comune/log.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/privato.hpp"

#include <chrono>
#include <filesystem>
#include <mutex>

namespace vrk::aggiornamento {

namespace {

// Every writer of the state file reads it, changes one key and writes it back: two at once must
// not lose one's change.
std::mutex g_stato_file;

struct NomeFase {
    std::string_view operator()(const fase::Ferma&) const { return "ferma"; }
    std::string_view operator()(const fase::Scarico&) const { return "scarico"; }
    std::string_view operator()(const fase::Verifico&) const { return "verifico"; }
    std::string_view operator()(const fase::Installo&) const { return "installo"; }
    std::string_view operator()(const fase::Riavvio&) const { return "riavvio"; }
    std::string_view operator()(const fase::Errore&) const { return "errore"; }
};

}  // namespace

json in_json(const Rilascio& r) {
    return {
        {"versione", r.versione},   {"data", r.data},       {"url", r.url},
        {"sha256", r.sha256},       {"minimo_macos", r.minimo_macos},
        {"note_it", r.note_it},     {"note_en", r.note_en}, {"minimo_windows", r.minimo_windows},
        {"byte", r.byte},
    };
}

json in_json(const Fase& f) {
    json uscita = {{"fase", std::visit(NomeFase{}, f)}};
    if (const auto* scarico = std::get_if<fase::Scarico>(&f)) {
        uscita["fatti"] = scarico->fatti;
        uscita["totale"] = scarico->totale;
    }
    if (const auto* guasto = std::get_if<fase::Errore>(&f)) uscita["motivo"] = guasto->motivo;
    return uscita;
}

bool fase_occupata(const Fase& f) {
    return std::holds_alternative<fase::Scarico>(f) || std::holds_alternative<fase::Verifico>(f) ||
           std::holds_alternative<fase::Installo>(f) || std::holds_alternative<fase::Riavvio>(f);
}

void imposta_fase(Custodito<StatoAggiornamento>& stato, Fase f) { stato.blocca()->fase = std::move(f); }

std::string percorso_stato_file() {
    return percorsi::unisci_percorso(comune::cartella_supporto(percorsi::cartella_home()), {"aggiornamento.json"});
}

json leggi_stato_file() { return comune::leggi_json(percorso_stato_file()); }

void cambia_stato_file(const std::function<bool(json&)>& cambia) {
    const auto percorso = percorso_stato_file();
    std::lock_guard blocco(g_stato_file);
    json valore = comune::leggi_json(percorso);
    if (!cambia(valore)) return;
    (void)privato::crea_cartella_privata(percorsi::testo_fs(percorsi::percorso_fs(percorso).parent_path()));
    (void)privato::scrivi_file_privato(percorso, testo_json(valore, 2) + "\n");
}

std::uint64_t secondi_adesso() {
    const auto secondi = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    return secondi < 0 ? 0 : static_cast<std::uint64_t>(secondi);
}

}  // namespace vrk::aggiornamento
