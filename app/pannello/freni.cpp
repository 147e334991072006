// The control panel's two brakes, pulled and released through the Kit's brakes script, and the
// autonomy level that the Kit's caps script proposes and applies. The application never writes
// the brake markers itself; it reads them afterwards.
#include "app/pannello/interno.hpp"
#include "app/pannello/pannello.hpp"

#include "app/chat/chat.hpp"
#include "app/chat/regole/regole.hpp"
#include "app/comune/ambiente_figli.hpp"
#include "app/comune/conferma.hpp"
#include "app/comune/domande_risposte.hpp"
#include "app/comune/file.hpp"
#include "app/comune/log.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/privato.hpp"
#include "piattaforma/terminale.hpp"
#include "piattaforma/testo.hpp"

#include <unistd.h>

#include <cerrno>

namespace vrk::pannello::interno {

std::string percorso_freni(std::string_view home) {
    return percorsi::unisci_percorso(home, {"dorvanta", "controllo", "freni.py"});
}

Esito<> esegui_in_terminale(std::span<const std::string> lista, std::string_view cartella) {
    if (lista.empty()) return errore(TipoErrore::Argomenti, "programma vuoto");
    const auto argomenti = lista.subspan(1);
    if (e_a_secco() && !variabile_di_prova("VRK_TERMINALE_VERO")) {
        std::string riga = "Terminale aperto con " + lista.front() + " ";
        for (std::size_t i = 0; i < argomenti.size(); ++i) riga += (i ? " " : "") + argomenti[i];
        comune::scrivi_log_installer(riga);
        return {};
    }
    return terminale::apri_terminale_visibile(cartella, lista.front(), argomenti);
}

std::vector<std::string> ultime_di(std::string_view testo, std::size_t quante) {
    const auto righe = testo::righe(testo);
    const std::size_t inizio = righe.size() > quante ? righe.size() - quante : 0;
    return {righe.begin() + static_cast<std::ptrdiff_t>(inizio), righe.end()};
}

}  // namespace vrk::pannello::interno

namespace vrk::pannello {

using namespace interno;

namespace {

constexpr std::uint64_t secondi_freni = 30;
constexpr std::uint64_t secondi_riprendi = 60;
constexpr std::uint64_t secondi_proposta = 30;
constexpr std::uint64_t secondi_applica = 60;

struct Dialogo {
    Testo titolo;
    Testo messaggio;
    Testo conferma;
    Testo annulla;
};

constexpr Dialogo pausa_azioni{
    {"Metto in pausa le azioni?", "Pause actions?"},
    {"Niente modifiche alla pubblicità, niente post, niente invii, e la costruzione si ferma. Letture e report continuano. Le riprendi tu, da qui.", "No changes to your ads, no posts, nothing sent, and the build stops. Reading and reports carry on. You restart them yourself, from here."},
    {"Metti in pausa", "Pause"},
    {"Annulla", "Cancel"}};
constexpr Dialogo ferma_tutto{
    {"Fermo tutto?", "Stop everything?"},
    {"Si ferma tutto: azioni, letture, report, brief del mattino e giro della sera. Niente si collega ai tuoi account. Lo riprendi tu, da qui.", "Everything stops: actions, reading, reports, the morning brief and the evening round. Nothing connects to your accounts. You restart it yourself, from here."},
    {"Ferma tutto", "Stop everything"},
    {"Annulla", "Cancel"}};
constexpr Dialogo riprendi_tutto{
    {"Riprendo tutto?", "Restart everything?"},
    {"Ripartono letture, report e azioni, sempre dentro i livelli e i tetti che hai confermato.", "Reading, reports and actions start again, always within the levels and caps you confirmed."},
    {"Riprendi tutto", "Restart everything"},
    {"Lascia fermo", "Keep it stopped"}};
constexpr Dialogo riprendi_azioni{
    {"Riprendo le azioni?", "Restart actions?"},
    {"Claude e le funzioni del tuo sistema tornano a lavorare, sempre dentro i livelli e i tetti che hai confermato.", "Claude and your system’s features go back to work, always within the levels and caps you confirmed."},
    {"Riprendi le azioni", "Restart actions"},
    {"Lascia in pausa", "Keep them paused"}};
constexpr Dialogo riprendi_letture{
    {"Riprendo letture e report?", "Restart reading and reports?"},
    {"Ripartono letture, report, brief del mattino e giro della sera. Le azioni restano in pausa.", "Reading, reports, the morning brief and the evening round start again. Actions stay paused."},
    {"Riprendi letture e report", "Restart reading and reports"},
    {"Lascia fermo", "Keep it stopped"}};

constexpr Testo terminale_riprendi{
    "Ho aperto una finestra del Terminale: scrivi RIPRENDI e premi Invio. Poi chiudi la finestra: la casa si aggiorna da sola.",
    "I opened a Terminal window: type RIPRENDI and press Enter. Then close the window: Home updates by itself."};
constexpr Testo servono_freni{"Prima servono i freni: arrivano con la costruzione del sistema.",
                              "Guardrails first: they come with the build of your system."};
constexpr Testo nessuna_proposta{"Non c'è ancora una proposta di livelli e tetti.",
                                 "There’s no proposal for levels and caps yet."};
constexpr Testo dopo_proposta{
    "Con la conferma, Claude potrà fare da solo queste cose dentro i tetti, sempre con il registro e il tasto STOP. Le cose che spendono o pubblicano chiedono comunque il tuo ok.",
    "Once you confirm, Claude can do these things on its own within the caps, always with the log and the STOP button. Anything that spends money or publishes still asks for your ok."};
constexpr Testo terminale_autonomia{
    "Ho aperto una finestra del Terminale: leggi la proposta, scrivi SI e premi Invio. Poi chiudi la finestra.",
    "I opened a Terminal window: read the proposal, type SI and press Enter. Then close the window."};

constexpr Testo freni_mancanti{"I freni del Kit non ci sono ancora: lo STOP l'ho segnato io.",
                               "The Kit's brakes aren't there yet: I set the STOP myself."};
constexpr Testo freni_non_riusciti{"Lo script dei freni non ha risposto: lo STOP l'ho segnato io.",
                                   "The brakes script did not answer: I set the STOP myself."};
constexpr Testo segno_non_riuscito{"Non riesco a segnare lo STOP: riprova.", "I can’t set the STOP: try again."};

// The content of a marker the application wrote itself; the reader of the markers never looks
// at it, the release does.
constexpr std::string_view segno_app = "segnato dall'app\n";

std::string percorso_segno(std::string_view home, std::string_view nome) {
    return percorsi::unisci_percorso(home, {"dorvanta", "controllo", nome});
}

std::string_view nome_segno(std::string_view livello) {
    return livello == chat::regole::stop_tutto ? "FERMA-TUTTO" : "STOP";
}

// The emergency stop must hold whatever else is broken: when the brakes script is missing or
// fails, the application sets the marker that every module reads.
bool segna_freno(std::string_view home, std::string_view livello) {
    if (!privato::crea_cartella_privata(percorsi::unisci_percorso(home, {"dorvanta", "controllo"}))) return false;
    return privato::scrivi_file_privato(percorso_segno(home, nome_segno(livello)), segno_app).has_value();
}

// A marker that the application set itself, and so may take away itself.
bool segno_dell_app(std::string_view home, std::string_view nome) {
    const auto percorso = percorso_segno(home, nome);
    return e_file_non_collegamento(percorso) && comune::leggi_testo(percorso) == segno_app;
}

const Dialogo& dialogo_riprendi(std::string_view livello, bool letture) {
    if (letture) return riprendi_letture;
    return livello == chat::regole::stop_tutto ? riprendi_tutto : riprendi_azioni;
}

bool chiedi(guscio::Applicazione& app, const Dialogo& dialogo) {
    return comune::chiedi_conferma(app, dialogo.titolo(), dialogo.messaggio(), dialogo.conferma(), dialogo.annulla());
}

// The brake state after a run, with what the command adds.
json stato_con(std::string_view home, json aggiunte) {
    json stato = stato_stop(home);
    for (auto& [chiave, valore] : aggiunte.items()) stato[chiave] = std::move(valore);
    return stato;
}

std::string livello_attuale(std::string_view home) { return chat::regole::interruttori_stop(home); }

// The build's own stop: -2 without a build script, else its exit code, -1 for a run that failed.
Esito<std::int64_t> ferma_costruzione(std::string_view cartella, std::string_view home) {
    const auto script = script_costruzione(cartella);
    if (!script) return -2;
    const std::string azione[] = {"ferma"};
    PROVA_ASSEGNA(comando, comando_costruzione(*script, cartella, home, azione));
    const auto uscita = comune::esegui_processo(comando, std::nullopt, secondi_freni);
    if (!uscita) return -1;
    return static_cast<std::int64_t>(uscita->codice);
}

// The reason goes to the Kit's log in Italian, whatever the interface language.
std::string_view tira_freno(std::string_view home, std::string_view livello) {
    const auto freni = percorso_freni(home);
    if (!e_file_non_collegamento(freni)) return "assenti";
    processo::DescrizioneComando comando{.programma = comune::scegli_python(), .argomenti = {freni, "ferma"}};
    if (livello == chat::regole::stop_tutto) comando.argomenti.emplace_back("--tutto");
    comando.argomenti.emplace_back(livello == chat::regole::stop_tutto ? "Ferma tutto premuto nell'app"
                                                                       : "Pausa azioni premuta nell'app");
    comune::ambiente_base(comando, home, {}, {});
    const auto uscita = comune::esegui_processo(comando, std::nullopt, secondi_freni);
    return uscita && uscita->codice == 0 ? "acceso" : "errore";
}

}  // namespace

json stato_stop(std::string_view home) {
    const auto livello = livello_attuale(home);
    return {
        {"livello", livello.empty() ? std::string("nessuno") : livello},
        {"pausa_azioni", !livello.empty()},
        {"tutto_fermo", livello == chat::regole::stop_tutto},
        {"freni", e_file_non_collegamento(percorso_freni(home))},
    };
}

Esito<json> stop_stato() { return stato_stop(percorsi::cartella_home()); }

Esito<json> stop_accendi(guscio::Applicazione& app, chat::Chat& chat, std::string cartella, std::string livello) {
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(accettata, cartella_accettata(cartella));
    const Dialogo* dialogo = livello == chat::regole::stop_azioni  ? &pausa_azioni
                             : livello == chat::regole::stop_tutto ? &ferma_tutto
                                                                   : nullptr;
    if (!dialogo)
        return errore(TipoErrore::Argomenti,
                      std::string(tr("STOP sconosciuto: «azioni» oppure «tutto».", "Unknown STOP: “azioni” or “tutto”.")));

    if (!chiedi(app, *dialogo)) {
        // A brake that is already on stops the chat's answer in progress all the same.
        if (!livello_attuale(home).empty()) (void)chat::interrompi_chat(app, chat, chat::PerStop::Si);
        return stato_con(home, {{"ok", false}, {"annullato", true}});
    }
    // The answer in progress and the brake first, so that nothing that fails later keeps them
    // from holding; what failed is told beside the brake's state. A chat that cannot be prepared
    // has nothing to stop.
    (void)chat::interrompi_chat(app, chat, chat::PerStop::Si);
    std::vector<std::string> problemi;
    const auto freni = tira_freno(home, livello);
    const auto tenuto = [&] {
        const auto ora = livello_attuale(home);
        return ora == chat::regole::stop_tutto || ora == livello;
    };
    if (!tenuto()) problemi.emplace_back(!segna_freno(home, livello) || !tenuto() ? segno_non_riuscito()
                                   : freni == "assenti"                   ? freni_mancanti()
                                                                          : freni_non_riusciti());
    const auto costruzione = ferma_costruzione(accettata, home);
    if (!costruzione) problemi.push_back(costruzione.error().messaggio);

    json risposta = stato_con(home, {{"ok", tenuto()}, {"costruzione", costruzione.value_or(-1)}, {"freni", freni}});
    risposta["stop"] = risposta["pausa_azioni"];
    if (!problemi.empty()) risposta["messaggio"] = testo::unisci(problemi, " ");
    return risposta;
}

namespace {

// Without the brakes script, the release takes away only the markers the application set itself;
// "letture" leaves actions paused with a pause marker of its own.
json togli_segni(guscio::Applicazione& app, std::string_view home, std::string_view livello, bool letture) {
    const std::string_view nomi[] = {"FERMA-TUTTO", "STOP"};
    for (const auto nome : nomi)
        if (e_file_non_collegamento(percorso_segno(home, nome)) && !segno_dell_app(home, nome))
            return stato_con(home, {{"ok", true}, {"stop", true}});
    const Dialogo& dialogo = dialogo_riprendi(livello, letture);
    if (!chiedi(app, dialogo)) return stato_con(home, {{"ok", false}, {"annullato", true}});
    bool ok = !letture || segna_freno(home, chat::regole::stop_azioni);
    for (const auto nome : nomi)
        if ((nome == "FERMA-TUTTO" || !letture) && ::unlink(percorso_segno(home, nome).c_str()) != 0 && errno != ENOENT)
            ok = false;
    return stato_con(home, {{"ok", ok}, {"stop", !livello_attuale(home).empty()}});
}

}  // namespace

Esito<json> stop_spegni(guscio::Applicazione& app, std::string quale) {
    const std::string& scelta = quale;
    const bool letture = scelta == "letture";
    if (scelta != "tutto" && !letture)
        return errore(TipoErrore::Argomenti, std::string(tr("«tutto» oppure «letture».", "“tutto” or “letture”.")));
    const auto home = percorsi::cartella_home();
    const auto freni = percorso_freni(home);
    const auto livello = livello_attuale(home);
    if (livello.empty() || (letture && livello != chat::regole::stop_tutto))
        return stato_con(home, {{"ok", true}, {"stop", !livello.empty()}});
    if (!e_file_non_collegamento(freni)) return togli_segni(app, home, livello, letture);

    const Dialogo& dialogo = dialogo_riprendi(livello, letture);
    if (!chiedi(app, dialogo)) return stato_con(home, {{"ok", false}, {"annullato", true}});

    std::vector<std::string> lista = {comune::scegli_python(), freni, "riprendi"};
    if (letture) lista.emplace_back("--letture");
    const auto esito = comune::esegui_argv(lista, "per confermare", "RIPRENDI", home, std::nullopt, secondi_riprendi, {});
    if (esito) {
        const bool ok = esito->codice == 0;
        return stato_con(home, {{"ok", ok}, {"stop", !livello_attuale(home).empty()}});
    }
    if (esito.error().tipo == TipoErrore::TempoScaduto) return std::unexpected(esito.error());
    // The script could not run unattended: the customer types the word in a window.
    PROVA(esegui_in_terminale(lista, percorsi::unisci_percorso(home, {"dorvanta", "controllo"})));
    return stato_con(home, {{"ok", false},
                            {"terminale", true},
                            {"stop", !livello_attuale(home).empty()},
                            {"messaggio", terminale_riprendi()}});
}

Esito<json> autonomia_alza(guscio::Applicazione& app, std::string cartella) {
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(accettata, cartella_accettata(cartella));
    if (!comune::strumenti_presenti()) return json{{"ok", false}, {"motivo", "strumenti-apple"}};
    const auto tetti = percorsi::unisci_percorso(accettata, {"moduli", "benvenuto", "tetti_dal_profilo.py"});
    if (!e_file_non_collegamento(tetti) || !e_file_non_collegamento(percorso_freni(home)))
        return json{{"ok", false}, {"motivo", "freni"}, {"messaggio", servono_freni()}};

    const auto python = comune::scegli_python();
    processo::DescrizioneComando proposta{.programma = python, .argomenti = {tetti, "--mostra"}, .cartella_lavoro = accettata};
    comune::ambiente_base(proposta, home, {}, {});
    PROVA_ASSEGNA(uscita, comune::esegui_processo(proposta, std::nullopt, secondi_proposta));
    if (uscita.codice != 0) return json{{"ok", false}, {"motivo", "proposta"}, {"messaggio", nessuna_proposta()}};

    const std::string messaggio = std::string(testo::taglia(uscita.uscita)) + "\n\n" + std::string(dopo_proposta());
    if (!comune::chiedi_conferma(app, tr("Alzo il livello di autonomia?", "Raise the autonomy level?"), messaggio,
                                 tr("Confermo", "Confirm"), tr("Annulla", "Cancel")))
        return json{{"ok", false}, {"annullato", true}};

    const std::vector<std::string> lista = {python, tetti};
    const auto esito = comune::esegui_argv(lista, "per confermare", "SI", home, std::nullopt, secondi_applica, {});
    if (esito) return json{{"ok", esito->codice == 0}, {"righe", ultime_di(esito->testo, 6)}};
    if (esito.error().tipo == TipoErrore::TempoScaduto) return std::unexpected(esito.error());
    PROVA(esegui_in_terminale(lista, accettata));
    return json{{"ok", false}, {"terminale", true}, {"messaggio", terminale_autonomia()}};
}

}  // namespace vrk::pannello
