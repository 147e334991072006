// The build runner: the Kit's build script is asked for its state, stopped, or started in the
// background to have Claude Code build the customer's system piece by piece. The application keeps
// no build state; it checks the request, asks the customer's consent and relays the script's report.
#include "app/pannello/interno.hpp"
#include "app/pannello/pannello.hpp"

#include "app/comune/conferma.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/fd.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/parole.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/testo.hpp"


#include <array>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

namespace vrk::pannello::interno {

namespace {

constexpr std::size_t massimi_pezzi = 60;
constexpr std::size_t massimo_nome_pezzo = 40;
constexpr std::size_t massimo_errore_breve = 200;

constexpr auto variabili_costruzione = std::to_array<std::string_view>(
    {"DORVANTA_ADESSO", "FINTO_CONF", "FINTO_LOG", "COSTRUZIONE_SECONDI_PEZZO", "COSTRUZIONE_NOTIFICA"});

constexpr Testo quale_pezzo{"Quale pezzo?", "Which piece?"};

bool nome_pezzo_valido(std::string_view nome) {
    if (nome.empty() || nome.size() > massimo_nome_pezzo || nome.front() < 'a' || nome.front() > 'z') return false;
    for (char c : nome)
        if (!((c >= 'a' && c <= 'z') || testo::e_cifra(c) || c == '-')) return false;
    return true;
}

std::string uniti(std::span<const std::string> pezzi) {
    return testo::unisci(std::vector<std::string>(pezzi.begin(), pezzi.end()), ",");
}

bool testo_uguale(const json& oggetto, std::string_view chiave, std::string_view atteso) {
    const json* valore = membro(oggetto, chiave);
    return valore && valore->is_string() && valore->get_ref<const std::string&>() == atteso;
}

// The background runs this process started that have not ended yet, by work folder. Never
// destroyed: the threads that wait for the runs may outlive the static destructors at exit.
struct CorseInCorso {
    std::mutex mutex;
    std::map<std::string, unsigned> per_cartella;
};
CorseInCorso& corse_in_corso() {
    static auto* corse = new CorseInCorso;
    return *corse;
}

void segna_corsa(const std::string& cartella, bool inizia) {
    auto& corse = corse_in_corso();
    std::lock_guard blocco(corse.mutex);
    if (inizia) {
        ++corse.per_cartella[cartella];
        return;
    }
    if (auto voce = corse.per_cartella.find(cartella); voce != corse.per_cartella.end() && --voce->second == 0)
        corse.per_cartella.erase(voce);
}

}  // namespace

bool corsa_in_corso(std::string_view cartella) {
    auto& corse = corse_in_corso();
    std::lock_guard blocco(corse.mutex);
    return corse.per_cartella.contains(std::string(cartella));
}

Esito<std::vector<std::string>> argomenti_azione(std::string_view azione, std::span<const std::string> pezzi) {
    if (azione == "stato" || azione == "ferma") return std::vector<std::string>{std::string(azione)};
    if (azione == "continua") {
        if (pezzi.empty()) return std::vector<std::string>{"continua"};
        return std::vector<std::string>{"continua", "--fatti", uniti(pezzi)};
    }
    if (azione == "rimanda") {
        if (pezzi.empty()) return errore(TipoErrore::Argomenti, std::string(quale_pezzo()));
        return std::vector<std::string>{"continua", "--dopo", uniti(pezzi)};
    }
    if (pezzi.size() != 1) return errore(TipoErrore::Argomenti, std::string(quale_pezzo()));
    return std::vector<std::string>{"rifai-pezzo", pezzi.front()};
}

bool costruzione_completa(const json& rapporto) {
    const json* stato = membro(rapporto, "stato");
    const json& base = stato && stato->is_object() ? *stato : rapporto;
    if (testo_uguale(base, "stato", "completata")) return true;
    if (const json* storia = membro(base, "storia"); storia && storia->is_array())
        for (const json& voce : *storia)
            if (voce.is_object() && testo_uguale(voce, "esito", "completata")) return true;
    const json* pezzi = membro(base, "pezzi");
    if (!pezzi || !pezzi->is_array() || pezzi->empty()) return false;
    for (const json& pezzo : *pezzi) {
        if (!pezzo.is_object()) return false;
        const json* in_arrivo = membro(pezzo, "in_arrivo");
        if (testo_uguale(pezzo, "stato", "fatto") || testo_uguale(pezzo, "stato", "saltato") ||
            (in_arrivo && in_arrivo->is_object()))
            continue;
        return false;
    }
    return true;
}

json errore_breve(std::string_view testo) { return {{"errore", prima_riga(testo, massimo_errore_breve)}}; }

Esito<processo::DescrizioneComando> comando_costruzione(const std::string& script, std::string_view cartella,
                                                        std::string_view home, std::span<const std::string> argomenti) {
    const auto node = comune::scegli_node(home);
    if (!node) return std::unexpected(node_mancante());
    const auto claude = comune::trova_claude(home);
    auto comando = comando_modulo(node->percorso, script, argomenti, cartella, home, claude);
    if (claude)
        comando.imposta.emplace_back("CLAUDE_BIN", *claude);
    else
        comando.togli.emplace_back("CLAUDE_BIN");
    variabili_solo_a_secco(comando, variabili_costruzione);
    return comando;
}

Esito<> avvia_costruzione_in_fondo(const processo::DescrizioneComando& comando, std::string_view cartella) {
    const auto cartella_log = percorsi::unisci_percorso(cartella, {".vrk", "costruzione"});
    std::error_code ec;
    std::filesystem::create_directories(percorsi::percorso_fs(cartella_log), ec);
    if (ec) return std::unexpected(Errore::da_codice("mkdir", ec));
    const auto file = percorsi::unisci_percorso(cartella_log, {"app-uscite.log"});
    auto log = disco::apri_aggiunta(file, 0600);
    if (!log) return std::unexpected(std::move(log).error());  // already in the customer's words

    processo::Flussi flussi{.ingresso = processo::Flusso::Nullo,
                            .uscita = processo::Flusso::Descrittore,
                            .errori = processo::Flusso::Descrittore};
    flussi.descrittori = {-1, log->get(), log->get()};
    auto figlio = processo::Figlio::avvia(comando, flussi);
    if (!figlio)
        return errore(TipoErrore::Avvio, std::string(tr("la costruzione non parte: ", "the build doesn’t start: ")) +
                                             figlio.error().messaggio);
    // The build outlives the command; it is stopped through the script's own "ferma". The child
    // keeps its copy of the log, ours closes here. A thread of its own waits for it, so that a
    // second start can tell that this one still runs.
    const std::string chiave(cartella);
    segna_corsa(chiave, true);
    std::thread([figlio = std::move(*figlio), chiave]() mutable {
        // A failed wait must not end the build through the owner's destructor.
        if (!figlio.attendi()) figlio.lascia_andare();
        segna_corsa(chiave, false);
    }).detach();
    return {};
}

bool consenso_dentro(std::string_view file, std::string_view cartella) {
    if (!percorsi::e_assoluto(file)) return false;
    for (const auto& parte : percorsi::componenti_percorso(file))
        if (parte == "..") return false;
    return percorsi::dentro_cartella(file, cartella);
}

Esito<std::string> crea_consenso(const json& record, std::string_view cartella) {
    PROVA_ASSEGNA(risposta, esegui_pannello_mjs("consenso", testo_json(record)));
    if (const json* file = membro(risposta, "file"); file && file->is_string()) {
        if (consenso_dentro(file->get_ref<const std::string&>(), cartella)) return file->get<std::string>();
        return errore(TipoErrore::Formato, std::string(tr("consenso fuori dalla cartella", "consent outside the folder")));
    }
    if (const json* testo = membro(risposta, "errore"); testo && testo->is_string())
        return errore(TipoErrore::Formato, testo->get<std::string>());
    return errore(TipoErrore::Formato, std::string(tr("consenso non creato", "consent not created")));
}

}  // namespace vrk::pannello::interno

namespace vrk::pannello {

using namespace interno;

namespace {

constexpr std::uint64_t secondi_costruzione = 30;
constexpr double massimo_minuti = 2000;

constexpr auto azioni_costruzione = std::to_array<std::string_view>({"stato", "ferma", "continua", "rimanda", "rifai-pezzo"});

json motore_assente() { return {{"motore", "assente"}}; }

// Whether a build already runs in the folder: one this process started that has not ended, or
// one the script reports as running (started before the application was last opened). A state
// that cannot be read does not stop the start: the script itself is the last judge.
bool costruzione_gia_in_corso(const std::string& script, std::string_view cartella) {
    if (corsa_in_corso(cartella)) return true;
    const std::string argomenti[] = {"stato"};
    auto comando = comando_costruzione(script, cartella, percorsi::cartella_home(), argomenti);
    if (!comando) return false;
    auto uscita = comune::esegui_processo(*comando, std::nullopt, secondi_costruzione);
    if (!uscita) return false;
    const auto rapporto = comune::leggi_json_uscita(uscita->uscita);
    if (!rapporto) return false;
    const json* stato = membro(*rapporto, "stato");
    const json& base = stato && stato->is_object() ? *stato : *rapporto;
    const json* corre = membro(base, "in_esecuzione");
    return corre && *corre == true;
}

// The dispatcher reads every number as a double; these two are whole minutes that fit 32 bits.
Esito<std::uint32_t> minuti(double valore, std::string_view chiave) {
    if (std::isfinite(valore) && valore >= 0 && valore == std::floor(valore) &&
        valore <= std::numeric_limits<std::uint32_t>::max())
        return static_cast<std::uint32_t>(std::min(valore, massimo_minuti));
    return errore(TipoErrore::Argomenti, "invalid args `" + std::string(chiave) +
                                             "` for command `costruzione_avvia`: invalid value: " + testo_json(json(valore)) +
                                             ", expected u32");
}

// Each "{}" of the text in turn takes the next value.
std::string riempi(std::string_view testo, std::initializer_list<std::string> valori) {
    std::string risultato;
    auto valore = valori.begin();
    for (std::size_t pos = 0;;) {
        const auto segnaposto = testo.find("{}", pos);
        if (segnaposto == std::string_view::npos || valore == valori.end()) {
            risultato.append(testo.substr(pos));
            return risultato;
        }
        risultato.append(testo.substr(pos, segnaposto - pos));
        risultato.append(*valore++);
        pos = segnaposto + 2;
    }
}

std::string testo_conferma(std::string_view azione, std::string_view cartella, std::size_t funzioni, std::uint32_t claude,
                           std::uint32_t tuoi) {
    if (azione == "aggiungi")
        return riempi(
            tr("Claude aggiunge al tuo sistema le funzioni nuove ({}), con il tuo abbonamento Claude (circa {} minuti). Stesse regole: solo i file del sistema, niente messaggi, spese o pubblicazioni.",
               "Claude adds the new features to your system ({}), with your Claude subscription (about {} minutes). Same rules: only your system’s files, no messages, no spending, nothing published."),
            {std::to_string(funzioni), std::to_string(claude)});
    const auto componenti = percorsi::componenti_percorso(cartella);
    return riempi(
        tr("Claude costruisce adesso il tuo sistema nella cartella «{}», un pezzo alla volta, con il tuo abbonamento Claude (circa {} minuti di lavoro). Scrive solo i file del sistema, con una copia di riserva prima di ogni pezzo. Non manda messaggi, non spende, non pubblica: quando serve qualcosa da te (circa {} minuti), si ferma e te lo chiede qui. Lo fa una volta sola e puoi fermarlo quando vuoi.",
           "Claude now builds your system in the “{}” folder, one piece at a time, with your Claude subscription (about {} minutes of work). It only writes your system’s files, with a backup copy before each piece. It doesn’t send messages, spend money or publish anything: when it needs something from you (about {} minutes), it stops and asks you here. It does this only once and you can stop it whenever you like."),
        {componenti.empty() ? std::string() : componenti.back(), std::to_string(claude), std::to_string(tuoi)});
}

}  // namespace

bool nomi_pezzi_validi(std::span<const std::string> nomi) {
    if (nomi.size() > massimi_pezzi) return false;
    for (const auto& nome : nomi)
        if (!nome_pezzo_valido(nome)) return false;
    return true;
}

std::optional<std::string> script_costruzione(std::string_view cartella) {
    // A test's script that is missing means no script: the Kit's own place is not tried then.
    if (auto prova = comune::variabile_di_prova_piena("VRK_COSTRUZIONE")) {
        if (e_file(*prova)) return prova;
        return std::nullopt;
    }
    auto script = percorsi::unisci_percorso(cartella, {"moduli", "costruzione", "costruzione.mjs"});
    if (e_file(script)) return script;
    return std::nullopt;
}

Esito<json> azione_costruzione(std::string_view cartella, std::string_view azione, std::span<const std::string> pezzi) {
    if (std::ranges::find(azioni_costruzione, azione) == azioni_costruzione.end() || !nomi_pezzi_validi(pezzi))
        return errore(TipoErrore::Argomenti,
                      std::string(tr("Azione della costruzione non permessa.", "Build action not allowed.")));
    const auto script = script_costruzione(cartella);
    if (!script) return motore_assente();
    PROVA_ASSEGNA(argomenti, argomenti_azione(azione, pezzi));
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(comando, comando_costruzione(*script, cartella, home, argomenti));
    if (azione != "stato" && azione != "ferma") {
        PROVA(avvia_costruzione_in_fondo(comando, cartella));
        return json{{"avviato", azione}};
    }
    PROVA_ASSEGNA(uscita, comune::esegui_processo(comando, std::nullopt, secondi_costruzione));
    json rapporto = comune::leggi_json_uscita(uscita.uscita).value_or(errore_breve(uscita.errori));
    rapporto["uscita"] = static_cast<std::int32_t>(uscita.codice);
    rapporto["finita"] = costruzione_completa(rapporto);
    return rapporto;
}

Esito<json> costruzione(std::string cartella, std::string azione, std::vector<std::string> argomenti) {
    PROVA_ASSEGNA(accettata, cartella_accettata(cartella));
    return azione_costruzione(accettata, azione, argomenti);
}

Esito<json> costruzione_avvia(guscio::Applicazione& app, std::string cartella, std::string azione, double minutiClaude,
                              double minutiTuoi, std::vector<std::string> funzioni) {
    PROVA_ASSEGNA(claude, minuti(minutiClaude, "minutiClaude"));
    PROVA_ASSEGNA(tuoi, minuti(minutiTuoi, "minutiTuoi"));
    PROVA_ASSEGNA(accettata, cartella_accettata(cartella));
    if ((azione != "aggiungi" && azione != "costruisci") || !nomi_pezzi_validi(funzioni))
        return errore(TipoErrore::Argomenti, std::string(tr("Azione non permessa.", "Action not allowed.")));
    const auto script = script_costruzione(accettata);
    if (!script) return motore_assente();
    // A second start while one runs would have two Claude Code runs write the same files.
    if (costruzione_gia_in_corso(*script, accettata)) return json{{"in_corso", true}};

    const bool aggiungi = azione == "aggiungi";
    // The consent records the text exactly as the box shows it.
    const auto testo = parole::del_computer(testo_conferma(azione, accettata, funzioni.size(), claude, tuoi));
    if (!comune::chiedi_conferma(app, aggiungi ? tr("Aggiungo le funzioni nuove?", "Shall I add the new features?")
                                               : tr("Costruisco il tuo sistema?", "Shall I build your system?"),
                                 testo, aggiungi ? tr("Aggiungi", "Add") : tr("Costruisci", "Build"),
                                 tr("Non adesso", "Not now")))
        return json{{"annullato", true}};

    const json record = {{"azione", azione}, {"cartella", accettata}, {"testo", testo}, {"livello", "L1"}};
    PROVA_ASSEGNA(file, crea_consenso(record, accettata));
    const std::string argomenti[] = {azione, "--consenso", file};
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(comando, comando_costruzione(*script, accettata, home, argomenti));
    PROVA(avvia_costruzione_in_fondo(comando, accettata));
    return json{{"avviato", azione}};
}

}  // namespace vrk::pannello
