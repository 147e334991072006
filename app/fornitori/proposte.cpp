// Proposals: outside actions that a provider's script prepared as files, listed for the card and
// approved or discarded by handing the customer's decision back to the script. The application
// never writes, changes or removes a proposal file itself.
#include "app/fornitori/fornitori.hpp"

#include "app/comune/cartella.hpp"
#include "app/comune/conferma.hpp"
#include "app/comune/file.hpp"
#include "app/comune/log.hpp"
#include "app/comune/programmi.hpp"
#include "app/comune/redazione.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/testo.hpp"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

namespace vrk::fornitori {

namespace {

using Orologio = std::chrono::system_clock;

constexpr std::uint64_t secondi_scarta = 30;
constexpr std::uint64_t secondi_esegui = 240;

// Tests shorten the wait for an approved proposal with VRK_LIMITE_PROPOSTA (seconds) in dry-run mode.
std::uint64_t secondi_esecuzione() {
    const auto prova = variabile_di_prova("VRK_LIMITE_PROPOSTA");
    std::uint64_t secondi = 0;
    if (!prova) return secondi_esegui;
    const auto t = testo::taglia(*prova);
    const auto [fine, esito] = std::from_chars(t.data(), t.data() + t.size(), secondi);
    return esito == std::errc() && fine == t.data() + t.size() && secondi > 0 ? secondi : secondi_esegui;
}
constexpr std::size_t cifre_id = 20;
constexpr int codice_incerto = 5;

constexpr std::array<std::string_view, 5> tipi_outlook = {"invia", "rispondi", "inoltra", "segna-letto", "sposta"};
constexpr std::array<std::string_view, 3> tipi_vercel = {"promuovi", "rollback", "ridistribuisci"};
constexpr std::array<std::string_view, 3> tipi_supabase = {"inserisci", "aggiorna", "sql"};

struct TipiFornitore {
    std::string_view nome;
    std::span<const std::string_view> tipi;
};
constexpr auto tipi_per_fornitore = std::to_array<TipiFornitore>({
    {"outlook", tipi_outlook},
    {"vercel", tipi_vercel},
});

// Supabase's kinds also serve any provider without a row of its own.
std::span<const std::string_view> tipi_di(std::string_view nome) noexcept {
    for (const auto& voce : tipi_per_fornitore)
        if (voce.nome == nome) return voce.tipi;
    return tipi_supabase;
}

constexpr Testo testo_non_valida{"Proposta non valida: aggiorna la scheda.", "Invalid proposal: refresh the card."};
constexpr Testo testo_non_trovata{"Questa proposta non c'è più: forse è già stata fatta o scartata.",
                                  "This proposal is gone: maybe it was already done or discarded."};
constexpr Testo testo_scaduta{
    "La proposta ha più di 24 ore: chiedi a Claude di rifarla, così vedi lo stato di adesso.",
    "The proposal is more than 24 hours old: ask Claude to make it again, so you see the current state."};
constexpr Testo forse_fatta{" ci sta mettendo troppo: l'azione forse è già stata fatta. Controlla su ",
                            " is taking too long: the action may already be done. Check on "};
constexpr Testo prima_di_riprovare{" prima di riprovare.", " before you try again."};
constexpr Testo avviso_forse_fatta{
    "Attenzione: l'ultima volta questa azione non ha dato risposta e forse è già stata fatta. Controlla prima di rifarla.\n\n",
    "Careful: last time this action gave no answer and may already be done. Check before you do it again.\n\n"};
constexpr Testo titolo_conferma{"Fai questa azione su ", "Do this action on "};
constexpr Testo bottone_fai{"Fai", "Do it"};
constexpr Testo bottone_non_adesso{"Non adesso", "Not now"};
constexpr Testo titolo_seconda{"Seconda conferma: si cancellano dati", "Second confirmation: data gets deleted"};
constexpr Testo testo_seconda{
    "Questo SQL contiene DROP, DELETE, TRUNCATE o ALTER ... DROP: cancella o toglie dati o strutture e non si "
    "annulla da qui. Confermi davvero?",
    "This SQL contains DROP, DELETE, TRUNCATE or ALTER ... DROP: it deletes or removes data or structures and "
    "can't be undone from here. Do you really confirm?"};
constexpr Testo bottone_si_cancella{"Sì, cancella", "Yes, delete"};

bool cifra_esadecimale_minuscola(char c) noexcept { return testo::e_cifra(c) || (c >= 'a' && c <= 'f'); }

bool controllo(char32_t c) noexcept { return (c < 0x20 && c != '\n') || (c >= 0x7F && c <= 0x9F); }

using percorsi::percorso_fs;
using percorsi::testo_fs;

// The modification time, or 1970 when it cannot be read (such a proposal sorts last and expires).
Orologio::time_point modificato(const std::string& percorso) {
    const auto voce = disco::stato_voce(percorso);
    if (!voce) return {};
    return Orologio::time_point(
        std::chrono::duration_cast<Orologio::duration>(std::chrono::nanoseconds(voce->modifica_ns)));
}

std::string descrizione(const json& proposta) {
    const json* testo_it = membro(proposta, "testo");
    if (inglese())
        if (const json* testo_en = membro(proposta, "testo_en"); testo_en && testo_en->is_string())
            return testo_en->get<std::string>();
    return testo_it && testo_it->is_string() ? testo_it->get<std::string>() : std::string();
}

// The list item of one directory entry, or nothing when it is no valid proposal.
std::optional<json> voce_proposta(const std::filesystem::path& percorso, const Fornitore& f,
                                  Orologio::time_point adesso, Orologio::time_point& quando) {
    const std::string nome_file = testo_fs(percorso.filename());
    const auto punto = nome_file.rfind('.');
    if (punto == std::string::npos || std::string_view(nome_file).substr(punto + 1) != "json") return std::nullopt;
    const std::string id = nome_file.substr(0, punto);
    if (!id_proposta_ammesso(f.nome, id)) return std::nullopt;

    const auto percorso_testo = testo_fs(percorso);
    auto proposta = comune::leggi_json_piccolo(percorso_testo, massimo_file_proposta);
    if (!proposta || !proposta->is_object()) return std::nullopt;
    const json* formato = membro(*proposta, "formato");
    const json* id_file = membro(*proposta, "id");
    if (!formato || !formato->is_string() || *formato != f.formato_proposta) return std::nullopt;
    if (!id_file || !id_file->is_string() || *id_file != id) return std::nullopt;

    quando = modificato(percorso_testo);
    const bool scaduta = adesso - quando > scadenza_proposta || quando > adesso;
    const json* distruttiva = membro(*proposta, "distruttiva");
    const json* tipo = membro(*proposta, "tipo");
    const json* creata = membro(*proposta, "creata");
    return json{
        {"id", id},
        {"tipo", tipo ? *tipo : json(nullptr)},
        {"testo", accorcia_testo(descrizione(*proposta), massimo_testo_proposta)},
        {"creata", creata ? *creata : json(nullptr)},
        {"scaduta", scaduta},
        {"distruttiva", distruttiva && distruttiva->is_boolean() && distruttiva->get<bool>()},
    };
}

Esito<json> scarta(const Fornitore& f, std::string_view cartella, std::string_view home, const std::string& script,
                   std::string_view id, const comune::Variabili& variabili) {
    const std::vector<std::string> argomenti = {"scarta", std::string(id)};
    PROVA_ASSEGNA(uscita, ambiente_python(f, cartella, home, script, argomenti, std::nullopt, secondi_scarta, variabili));
    const bool fatto = uscita.codice == 0;
    return json{
        {"ok", fatto},
        {"scartata", fatto},
        {"messaggio", fatto ? std::string() : comune::maschera_uscita(uscita.errori, home)},
    };
}

// Proposals whose last run gave no clear answer (timed out, or the script said it could not
// tell): the next approval says so in its confirm box, over the proposal as it stands now, also
// after a restart. Each mark is kept in the support folder with the proposal file's modification
// time: it holds until a later run answers clearly or the script changes or removes the file
// (then the script's files say what the state is).
class Incerte {
public:
    bool contiene(std::string_view home, const Fornitore& f, std::string_view id) {
        std::lock_guard blocco(m_mutex);
        const auto segni = leggi(home);
        const auto proposta = file_proposta(home, f, id);
        const json* segno = membro(segni, proposta);
        return segno && segno->is_number_integer() && modificata(proposta) == segno->get<std::int64_t>();
    }
    void segna(std::string_view home, const Fornitore& f, std::string_view id, bool incerta) {
        std::lock_guard blocco(m_mutex);
        json segni = leggi(home);
        const auto proposta = file_proposta(home, f, id);
        if (!incerta && !segni.contains(proposta)) return;
        // Marks whose proposal has changed or gone since are dropped on the way.
        json tenuti = json::object();
        for (const auto& [file, quando] : segni.items())
            if (quando.is_number_integer() && modificata(file) == quando.get<std::int64_t>()) tenuti[file] = quando;
        tenuti.erase(proposta);
        if (incerta)
            if (const auto quando = modificata(proposta)) tenuti[proposta] = *quando;
        (void)comune::scrivi_json_atomico(file_segni(home), tenuti);
    }

private:
    static std::string file_segni(std::string_view home) {
        return percorsi::unisci_percorso(comune::cartella_supporto(home), {"proposte-incerte.json"});
    }
    static std::string file_proposta(std::string_view home, const Fornitore& f, std::string_view id) {
        return percorsi::unisci_percorso(cartella_proposte(home, f), {std::string(id) + ".json"});
    }
    static std::optional<std::int64_t> modificata(const std::string& proposta) {
        const auto voce = disco::stato_voce(proposta);
        if (!voce || voce->tipo != disco::Tipo::File) return std::nullopt;
        return voce->modifica_ns;
    }
    static json leggi(std::string_view home) {
        auto segni = comune::leggi_json_piccolo(file_segni(home), massimo_segni);
        return segni && segni->is_object() ? *std::move(segni) : json::object();
    }
    // A few proposals a provider at most, three providers: far more than the marks ever are.
    static constexpr std::size_t massimo_segni = 262144;
    std::mutex m_mutex;
};

Incerte& incerte() {
    static Incerte tutte;
    return tutte;
}

Esito<json> approva(guscio::Applicazione& app, const Fornitore& f, std::string_view cartella, std::string_view home,
                    const std::string& script, std::string_view id, const comune::Variabili& variabili) {
    if (!comune::strumenti_presenti()) return json{{"ok", false}, {"motivo", "strumenti-apple"}};
    const auto proposta = trova_proposta(home, f, id);
    if (!proposta) return json{{"ok", false}, {"messaggio", testo_non_trovata()}};
    if ((*proposta)["scaduta"].get<bool>()) return json{{"ok", false}, {"messaggio", testo_scaduta()}};

    const auto titolo = std::string(titolo_conferma()) + std::string(f.etichetta) + "?";
    auto testo_box = accorcia_testo((*proposta)["testo"].get_ref<const std::string&>(), massimo_testo_conferma);
    if (incerte().contiene(home, f, id)) testo_box = std::string(avviso_forse_fatta()) + testo_box;
    if (!comune::chiedi_conferma(app, titolo, testo_box, bottone_fai(), bottone_non_adesso()))
        return json{{"ok", false}, {"annullato", true}};
    const bool distruttiva = (*proposta)["distruttiva"].get<bool>();
    if (distruttiva && !comune::chiedi_conferma(app, titolo_seconda(), testo_seconda(), bottone_si_cancella(), "No"))
        return json{{"ok", false}, {"annullato", true}};

    std::vector<comune::AttesaRisposta> risposte = {{"per confermare", "SI"}};
    if (distruttiva) risposte.push_back({"CANCELLA per confermare", "CANCELLA"});
    const std::vector<std::string> argomenti = {"esegui", std::string(id), "--confermato"};
    auto corsa = esegui_in_terminale(f, cartella, home, script, argomenti, risposte, secondi_esecuzione(), variabili);
    if (!corsa && corsa.error().tipo == TipoErrore::TempoScaduto) {
        // The script may have done it before it went quiet: no "try again", and the card gets
        // the proposals as the script's files say now.
        incerte().segna(home, f, id, true);
        return json{
            {"ok", false},
            {"incerto", true},
            {"messaggio", std::string(f.etichetta) + std::string(forse_fatta()) + std::string(f.etichetta) +
                              std::string(prima_di_riprovare())},
            {"proposte", leggi_proposte(home, f)},
        };
    }
    if (!corsa) return std::unexpected(std::move(corsa).error());
    incerte().segna(home, f, id, corsa->codice == codice_incerto);
    return json{
        {"ok", corsa->codice == 0},
        {"incerto", corsa->codice == codice_incerto},
        {"messaggio", ultima_riga_utile(corsa->testo, home)},
    };
}

}  // namespace

std::string cartella_proposte(std::string_view home, const Fornitore& f) {
    return percorsi::unisci_percorso(comune::cartella_collegamento(home, f.nome), {"proposte"});
}

bool id_proposta_ammesso(std::string_view nome, std::string_view t) noexcept {
    const auto trattino = t.rfind('-');
    if (trattino == std::string_view::npos) return false;
    const auto tipo = t.substr(0, trattino), codice = t.substr(trattino + 1);
    if (std::ranges::find(tipi_di(nome), tipo) == tipi_di(nome).end()) return false;
    return codice.size() == cifre_id && std::ranges::all_of(codice, cifra_esadecimale_minuscola);
}

std::string accorcia_testo(std::string_view t, std::size_t massimo) {
    std::string uscita;
    std::size_t tenuti = 0, contati = 0;
    for (std::size_t pos = 0; pos < t.size();) {
        const std::size_t qui = pos;
        const auto c = testo::leggi_carattere(t, pos);
        ++contati;
        if (c && controllo(*c)) continue;
        if (tenuti == massimo) continue;
        uscita.append(t.substr(qui, pos - qui));
        ++tenuti;
    }
    if (contati > massimo) uscita += "...";
    return uscita;
}

std::vector<json> leggi_proposte(std::string_view home, const Fornitore& f, Orologio::time_point adesso) {
    struct Trovata {
        Orologio::time_point quando;
        json voce;
    };
    std::vector<Trovata> trovate;
    std::error_code errore;
    std::filesystem::directory_iterator elenco(percorso_fs(cartella_proposte(home, f)), errore);
    if (errore) return {};
    for (const auto fine = std::filesystem::directory_iterator(); elenco != fine; elenco.increment(errore)) {
        if (errore) break;
        Orologio::time_point quando;
        if (auto voce = voce_proposta(elenco->path(), f, adesso, quando))
            trovate.push_back({quando, std::move(*voce)});
    }
    std::ranges::stable_sort(trovate, std::ranges::greater{}, &Trovata::quando);
    std::vector<json> proposte;
    for (auto& trovata : trovate) {
        if (proposte.size() == massimo_proposte) break;
        proposte.push_back(std::move(trovata.voce));
    }
    return proposte;
}

std::vector<json> leggi_proposte(std::string_view home, const Fornitore& f) {
    return leggi_proposte(home, f, Orologio::now());
}

std::optional<json> trova_proposta(std::string_view home, const Fornitore& f, std::string_view id) {
    for (auto& voce : leggi_proposte(home, f))
        if (voce["id"] == id) return std::move(voce);
    return std::nullopt;
}

Esito<json> gestisci_proposta(guscio::Applicazione& app, const Fornitore& f, std::string_view cartella_testo,
                              std::string_view id, std::string_view scelta) {
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(cartella, comune::valida_cartella(cartella_testo, home, e_a_secco()));
    if (!id_proposta_ammesso(f.nome, id) || (scelta != "scarta" && scelta != "approva"))
        return errore(TipoErrore::Argomenti, std::string(testo_non_valida()));
    const auto script = script_fornitore(cartella, f);
    if (!script) return json{{"ok", false}, {"stato", "da-installare"}};
    const auto variabili = variabili_prova_fornitore(f);
    if (scelta == "scarta") return scarta(f, cartella, home, *script, id, variabili);
    return approva(app, f, cartella, home, *script, id, variabili);
}

}  // namespace vrk::fornitori
