#include "app/scrivania/scrivania.hpp"

#include "app/comune/cartella.hpp"
#include "app/comune/file.hpp"
#include "app/comune/lingua_file.hpp"
#include "app/comune/log.hpp"
#include "app/scrivania/interno.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/privato.hpp"
#include "piattaforma/tempo.hpp"
#include "piattaforma/testo.hpp"

#include <array>
#include <filesystem>

namespace vrk::scrivania {

namespace {

struct Riga {
    std::string_view esito;
    Testo testo;
};
// {} is the shortcut's name, or the detail for "errore".
constexpr auto righe = std::to_array<Riga>({
    {"creato", {"Collegamento sulla Scrivania: «{}» creato.", "Desktop shortcut: “{}” created."}},
    {"aggiornato", {"Collegamento sulla Scrivania aggiornato: «{}» ora porta a questa cartella.", "Desktop shortcut updated: “{}” now points to this folder."}},
    {"occupato", {"Sulla Scrivania c'è già «{}»: lasciato com'era.", "There’s already a “{}” on the Desktop: left as it was."}},
    {"spento", {"Collegamento sulla Scrivania: spento, non creato.", "Desktop shortcut: turned off, not created."}},
    {"errore", {"Collegamento sulla Scrivania non creato: {}.", "Desktop shortcut not created: {}."}},
    {"simulato", {"A secco: collegamento sulla Scrivania simulato, niente toccato.", "A secco: collegamento sulla Scrivania simulato, niente toccato."}},
});

EsitoScrivania esito_di(std::string_view esito, std::string_view segnaposto = nome_collegamento) {
    for (const auto& r : righe)
        if (r.esito == esito) {
            std::optional<std::string> tipo;
            if (esito == "creato" || esito == "aggiornato") tipo = std::string(tipo_file);
            return {std::string(esito), testo::sostituisci_tutto(r.testo(), "{}", segnaposto), tipo};
        }
    std::abort();  // only the words of the table are ever asked for
}

EsitoScrivania da_risposta(std::string_view risposta) {
    if (risposta == "fatto") return esito_di("creato");
    if (risposta == "aggiornato") return esito_di("aggiornato");
    if (risposta == "occupato") return esito_di("occupato");
    return esito_di("errore", risposta);
}

std::string file_record(std::string_view cartella) { return percorsi::unisci_percorso(cartella, {".kit", "scrivania.json"}); }

void scrivi_record(const std::string& cartella, bool attivo, const EsitoScrivania& esito, bool dato) {
    std::error_code ec;
    std::filesystem::create_directories(percorsi::percorso_fs(percorsi::unisci_percorso(cartella, {".kit"})), ec);
    if (ec) return;
    json_ordinato record;
    record["collegamento"] = attivo;
    record["nome"] = nome_collegamento;
    record["esito"] = esito.esito;
    record["tipo"] = esito.tipo ? json_ordinato(*esito.tipo) : json_ordinato(nullptr);
    record["avviso_permesso_dato"] = dato;
    record["aggiornato_il"] = tempo::adesso_locale(tempo::Formato::ConFuso);
    (void)privato::scrivi_file_privato(file_record(cartella), testo_json(record, 2));
}

}  // namespace

json_ordinato in_json(const EsitoScrivania& esito) {
    json_ordinato valore;
    valore["esito"] = esito.esito;
    valore["riga"] = esito.riga;
    valore["avviso"] = nullptr;
    valore["tipo"] = esito.tipo ? json_ordinato(*esito.tipo) : json_ordinato(nullptr);
    return valore;
}

json leggi_scrivania_kit(std::string_view cartella) {
    const auto testo_file = comune::leggi_testo(file_record(cartella));
    if (!testo_file) return nullptr;
    return analizza_json(*testo_file).value_or(nullptr);
}

Esito<EsitoScrivania> collegamento_scrivania(std::string_view cartella_data, bool attivo) {
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(cartella, comune::valida_cartella(cartella_data, home, e_a_secco()));
    if (!disco::e_cartella_vera(cartella))
        return errore(TipoErrore::Argomenti,
                      std::string(tr("La cartella non esiste ancora.", "The folder doesn’t exist yet.")));
    if (e_a_secco() && !comune::e_cartella_temporanea(home)) {
        comune::scrivi_log_installer("collegamento sulla Scrivania verso '" + cartella +
                                     "' (HOME non temporanea: niente toccato)");
        return esito_di("simulato");
    }
    const json prima = leggi_scrivania_kit(cartella);
    const json* dato = membro(prima, "avviso_permesso_dato");
    const bool gia_dato = dato && *dato == true;
    const auto esito = attivo ? da_risposta(fai_collegamento(cartella)) : esito_di("spento");
    scrivi_record(cartella, attivo, esito, gia_dato);
    return esito;
}

}  // namespace vrk::scrivania
