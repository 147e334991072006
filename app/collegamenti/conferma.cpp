// The Google actions that change something outside: each is confirmed in a native box (whose
// texts the steps file may replace in Italian) before the module carries it out.
#include "app/collegamenti/collegamenti.hpp"
#include "app/collegamenti/google.hpp"

#include "app/comune/conferma.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"

#include <charconv>

namespace vrk::collegamenti {

namespace {

constexpr std::size_t massimo_testo_proposta = 1500;

// The four texts of one confirm box; the steps file may replace each under `radice`.
struct Conferma {
    std::string_view radice;
    std::string titolo;
    std::string testo;
    std::string_view si;
    std::string_view no;
};

std::string chiave(std::string_view radice, std::string_view parte) { return std::string(radice) + "." + std::string(parte); }

bool chiedi(guscio::Applicazione& app, const std::optional<json>& passi, const Conferma& c) {
    return comune::chiedi_conferma(app, c.titolo, c.testo, testo_passi(passi, chiave(c.radice, "si"), c.si),
                                   testo_passi(passi, chiave(c.radice, "no"), c.no));
}

// The title of the steps file (or the built-in pattern) with the display name in its "{}".
std::string titolo(const std::optional<json>& passi, std::string_view radice, std::string_view modello, std::string_view nome) {
    return testo::sostituisci_tutto(testo_passi(passi, chiave(radice, "titolo"), modello), "{}", nome);
}

double valore_euro(std::string_view importo) {
    double valore = 0;
    std::from_chars(importo.data(), importo.data() + importo.size(), valore);
    return valore;
}

Esito<json> scollega(guscio::Applicazione& app, const ModuloGoogle& modulo, const std::optional<json>& passi) {
    constexpr std::string_view radice = "scollega.conferma_nativa";
    const Conferma conferma{
        .radice = radice,
        .titolo = titolo(passi, radice, tr("Scollego {}?", "Disconnect {}?"), "Google"),
        .testo = testo_passi(passi, chiave(radice, "testo"),
                             tr("Tolgo dal Mac le chiavi e le autorizzazioni. Le tue scelte e i report su misura restano.",
                                "I remove the keys and authorizations from this Mac. Your choices and your custom reports stay.")),
        .si = tr("Scollega", "Disconnect"),
        .no = tr("Annulla", "Cancel"),
    };
    if (!chiedi(app, passi, conferma)) return risultato_annullato();
    const std::vector<std::string> argomenti = {"scollega"};
    PROVA_ASSEGNA(rapporto, esegui_google(modulo, argomenti, std::nullopt, 60));
    // Only the exit code tells whether the keys are gone; the script's own `ok` is not trusted.
    const json* messaggio = membro(rapporto, "messaggio");
    const json* righe = membro(rapporto, "righe");
    return json{{"ok", rapporto["uscita"] == 0},
                {"messaggio", messaggio ? *messaggio : json("")},
                {"righe", righe ? *righe : json::array()}};
}

Esito<json> accendi(guscio::Applicazione& app, const ModuloGoogle& modulo, const std::optional<json>& passi,
                    const std::optional<json>& valori) {
    const auto giorno = leggi_euro(valore_testo(valori, "giorno"));
    if (!giorno)
        return risultato_errore(tr("Scrivi il tuo tetto al giorno: un numero maggiore di zero, in euro (per esempio 20 oppure 12,50).",
                                   "Write your daily cap: a number above zero, in euros (for example 20 or 12.50)."));
    const auto testo_mese = valore_testo(valori, "mese");
    std::optional<std::string> mese;
    if (!testo_mese.empty()) {
        mese = leggi_euro(testo_mese);
        if (!mese)
            return risultato_errore(tr("Il tetto al mese: un numero maggiore di zero, in euro, oppure lascialo vuoto.",
                                       "The monthly cap: a number above zero, in euros, or leave it empty."));
        if (valore_euro(*mese) < valore_euro(*giorno))
            return risultato_errore(tr("Il tetto al mese non può essere più basso di quello al giorno.",
                                       "The monthly cap can’t be lower than the daily one."));
    }
    const auto livello = valore_testo(valori, "livello");
    if (livello != "L1" && livello != "L2")
        return risultato_errore(tr("Scegli cosa può fare Claude: solo pause e riduzioni, oppure anche aumenti con il tuo ok.",
                                   "Choose what Claude may do: only pauses and reductions, or increases too with your ok."));

    constexpr std::string_view radice = "modifiche.accendi.conferma_nativa";
    auto testo_box = testo_passi(passi, chiave(radice, "testo"),
                                 tr("Tetto al giorno: {giorno}. Tetto al mese: {mese}. Livello: {livello_testo}. Per i primi 3 giorni le modifiche sono solo prove. Mai oltre il tetto, mai la fatturazione, mai eliminare.",
                                    "Daily cap: {giorno}. Monthly cap: {mese}. Level: {livello_testo}. For the first 3 days changes are only tests. Never above the cap, never billing, never deleting."));
    testo_box = testo::sostituisci_tutto(testo_box, "{giorno}", mostra_euro(*giorno));
    testo_box = testo::sostituisci_tutto(testo_box, "{mese}", mese ? mostra_euro(*mese) : std::string(tr("nessuno", "none")));
    testo_box = testo::sostituisci_tutto(testo_box, "{livello_testo}", minuscola_iniziale(testo_livello(passi, livello)));
    const Conferma conferma{
        .radice = radice,
        .titolo = titolo(passi, radice, tr("Accendo le modifiche su {}?", "Turn on changes for {}?"), "Google Ads"),
        .testo = std::move(testo_box),
        .si = tr("Accendi", "Turn on"),
        .no = tr("Annulla", "Cancel"),
    };
    if (!chiedi(app, passi, conferma)) return risultato_annullato();

    std::vector<std::string> argomenti = {"scritture", "accendi", "--giorno", *giorno};
    if (mese) argomenti.insert(argomenti.end(), {"--mese", *mese});
    argomenti.insert(argomenti.end(), {"--livello", livello});
    return esegui_con_conferma(modulo, argomenti);
}

// The proposal's text as the module lists it now: a proposal that is no longer listed is not
// approved from a stale card.
Esito<std::optional<std::string>> testo_proposta(const ModuloGoogle& modulo, std::string_view id) {
    const std::vector<std::string> argomenti = {"ads", "proposte", "--json"};
    PROVA_ASSEGNA(rapporto, esegui_google(modulo, argomenti, std::nullopt, 45));
    const json* proposte = membro(rapporto, "proposte");
    if (!proposte || !proposte->is_array()) return std::optional<std::string>{};
    for (const auto& proposta : *proposte) {
        const json* id_proposta = membro(proposta, "id");
        if (!id_proposta || !id_proposta->is_string() || *id_proposta != id) continue;
        const json* testo_p = membro(proposta, "testo");
        if (!testo_p || !testo_p->is_string()) return std::optional<std::string>{};
        return std::optional<std::string>(testo::primi_caratteri(testo_p->get_ref<const std::string&>(), massimo_testo_proposta));
    }
    return std::optional<std::string>{};
}

Esito<json> approva(guscio::Applicazione& app, const ModuloGoogle& modulo, const std::optional<json>& passi,
                    const std::optional<json>& valori) {
    const auto id = valore_testo(valori, "id");
    if (!id_proposta_valido(id)) return errore(TipoErrore::Argomenti, std::string(tr("Quale proposta?", "Which proposal?")));
    PROVA_ASSEGNA(testo_p, testo_proposta(modulo, id));
    if (!testo_p)
        return risultato_errore(tr("Questa proposta non è più in attesa: aggiorno l'elenco.",
                                   "This proposal is no longer waiting: I’m refreshing the list."));
    constexpr std::string_view radice = "proposte.approva.conferma_nativa";
    const Conferma conferma{
        .radice = radice,
        .titolo = titolo(passi, radice, tr("Approvi questa proposta?", "Approve this proposal?"), ""),
        .testo = testo::sostituisci_tutto(
            testo_passi(passi, chiave(radice, "testo"), tr("{testo}\n\nMai oltre il tuo tetto.", "{testo}\n\nNever above your cap.")),
            "{testo}", *testo_p),
        .si = tr("Approva", "Approve"),
        .no = tr("Non ora", "Not now"),
    };
    if (!chiedi(app, passi, conferma)) return risultato_annullato();
    const std::vector<std::string> argomenti = {"ads", "approva", id, "--json"};
    return esegui_con_conferma(modulo, argomenti);
}

}  // namespace

Esito<json> collegamento_conferma(guscio::Applicazione& app, std::string cartella, std::string fornitore,
                                  std::string azione, json valori) {
    if (azione != "scollega" && azione != "accendi" && azione != "approva")
        return errore(TipoErrore::Argomenti, std::string(tr("Azione non permessa.", "Action not allowed.")));
    PROVA_ASSEGNA(controllo, controlla_modulo(cartella, fornitore));
    if (const auto* presto = std::get_if<json>(&controllo)) return *presto;
    const auto& modulo = std::get<ModuloGoogle>(controllo);
    const auto passi = leggi_passi_app(modulo.cartella, fornitore);
    if (azione == "scollega") return scollega(app, modulo, passi);
    if (azione == "accendi") return accendi(app, modulo, passi, valori);
    return approva(app, modulo, passi, valori);
}

}  // namespace vrk::collegamenti
