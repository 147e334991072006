// The bridge's actions: each runs one subcommand of the Kit's script and answers with the bridge's
// fresh state; what the subcommand does is the Kit's.
#include "app/whatsapp/interno.hpp"
#include "app/whatsapp/whatsapp.hpp"

#include "app/comune/conferma.hpp"
#include "app/comune/domande_risposte.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"

#include <chrono>
#include <thread>

namespace vrk::whatsapp {

namespace {

using namespace std::chrono_literals;

// Drives the bridge through the Kit's script: a command resolves the folder and home, finds the
// script, runs one subcommand under a time limit and, except when only showing the warning, reads
// the bridge's state afresh afterwards. Connecting and starting share one path and differ in the
// subcommand word. Accepting the warning takes a separate route, because the script expects a
// typed reply.
constexpr std::uint64_t secondi_avvertenza = 20;
constexpr std::uint64_t secondi_accetta = 40;
constexpr std::uint64_t secondi_ponte = 60;
constexpr std::size_t massimo_riga_avvertenza = 400;

constexpr Domanda domanda_accetta{
    {"Accetti l'avvertenza di WhatsApp?", "Do you accept the WhatsApp warning?"},
    {"Il collegamento usa WhatsApp Web comandato da un programma: non è un servizio di WhatsApp e il numero potrebbe essere bloccato. Meglio un numero dedicato al lavoro e mai invii di massa. Ogni messaggio parte solo con il tuo OK dal telefono. La tua scelta resta salvata con la data.",
     "This connection runs WhatsApp Web through a program: it isn’t a WhatsApp service, and the number could be blocked. Use a work number if you can, and never send bulk messages. Every message goes out only after you tap OK on your phone. Your choice is saved with the date."},
    {"Accetto", "I accept"},
    {"Non adesso", "Not now"},
};

// This answer has no `ok` member, unlike the one for missing tools, so a caller has to look at
// `stato` as well.
json da_installare() { return {{"stato", "da-installare"}}; }
json senza_python() { return {{"ok", false}, {"motivo", "strumenti-apple"}}; }

// Suits subcommands that need no reply; the accept step uses esegui_argv instead.
Esito<comune::UscitaProcesso> esegui_script(const Luogo& qui, const std::string& script,
                                            std::initializer_list<std::string> argomenti, std::uint64_t secondi) {
    const std::vector<std::string> elenco(argomenti);
    return comune::esegui_python_con_ambiente_kit(qui.cartella, qui.home, script, elenco, secondi);
}

json stato_dopo(const Luogo& qui) { return valuta_stato_whatsapp(qui.cartella, qui.home, std::nullopt); }

// `parola` is the subcommand, "collega" or "avvia". The script is looked for before the tools, so
// when both are missing the answer is "da-installare".
Esito<json> avvia_ponte_whatsapp(std::string_view cartella, std::string parola) {
    PROVA_ASSEGNA(qui, cartella_e_home(cartella));
    const auto script = script_whatsapp(qui.cartella);
    if (!script) return da_installare();
    if (!comune::strumenti_presenti()) return senza_python();
    PROVA_ASSEGNA(uscita, esegui_script(qui, *script, {std::move(parola), "--sfondo"}, secondi_ponte));
    // The bridge needs a moment to report its first state.
    std::this_thread::sleep_for(1500ms);
    json risposta{{"ok", uscita.codice == 0}, {"stato", stato_dopo(qui)}};
    // The error output is appended after the normal output, so its last line comes last in the
    // joined text. The newline keeps the two from running together.
    if (uscita.codice != 0) risposta["dettaglio"] = ultima_riga_pulita(uscita.uscita + "\n" + uscita.errori, qui.home);
    return risposta;
}

}  // namespace

bool chiedi(guscio::Applicazione& app, const Domanda& d) {
    // The box turns the Mac's wording into the PC's itself.
    return comune::chiedi_conferma(app, d.titolo(), d.testo(), d.si(), d.no());
}

// Keeps the warning's text and drops the instructions for accepting it at a terminal, which begin
// at "Per accettarla". Blank lines are skipped only before the first text: "", "A", "", "B", "Per
// accettarla..." gives "A", "", "B".
json righe_avvertenza(std::string_view uscita) {
    json righe = json::array();
    for (const auto riga : testo::righe(uscita)) {
        if (riga.starts_with("Per accettarla")) break;
        // Trailing space is cut before the 400-character limit is applied, so a line of spaces
        // counts as blank.
        const auto pulita = testo::primi_caratteri(testo::taglia_fine(riga), massimo_riga_avvertenza);
        if (pulita.empty() && righe.empty()) continue;
        righe.push_back(std::string(pulita));
    }
    return righe;
}

Esito<json> whatsapp_avvertenza(std::string cartella) {
    PROVA_ASSEGNA(qui, cartella_e_home(cartella));
    const auto script = script_whatsapp(qui.cartella);
    if (!script) return da_installare();
    // The exit code is not consulted here; the answer is whatever lines the script printed.
    PROVA_ASSEGNA(uscita, esegui_script(qui, *script, {"avvertenza"}, secondi_avvertenza));
    return json{{"righe", righe_avvertenza(uscita.uscita)}};
}

Esito<json> whatsapp_accetta(guscio::Applicazione& app, std::string cartella) {
    PROVA_ASSEGNA(qui, cartella_e_home(cartella));
    const auto script = script_whatsapp(qui.cartella);
    if (!script) return da_installare();
    if (!comune::strumenti_presenti()) return senza_python();
    // The question comes after the script and tools checks, so nobody is asked to accept something
    // that cannot run. On a refusal the script is not started.
    if (!chiedi(app, domanda_accetta)) return json{{"ok", false}, {"annullato", true}};
    const std::vector<std::string> argomenti = {comune::scegli_python(), *script, "accetta"};
    // The script's prompt and the reply to it are passed as a pair, so they must follow the
    // script's wording. Note that home comes before the folder here, the reverse of
    // esegui_script's call. PYTHONDONTWRITEBYTECODE keeps Python from leaving bytecode files
    // beside the script.
    PROVA_ASSEGNA(risultato, comune::esegui_argv(argomenti, "Scrivi accetto", "accetto", qui.home, qui.cartella,
                                                 secondi_accetta, {{"PYTHONDONTWRITEBYTECODE", "1"}}));
    json stato = stato_dopo(qui);
    // A zero exit code is not enough: the fresh state must also have moved on from "avvertenza".
    // This has to be worked out before `stato` is moved into the answer.
    const bool ok = risultato.codice == 0 && stato["stato"] != "avvertenza";
    return json{{"ok", ok}, {"stato", std::move(stato)}};
}

Esito<json> whatsapp_collega(std::string cartella) { return avvia_ponte_whatsapp(cartella, "collega"); }
Esito<json> whatsapp_avvia(std::string cartella) { return avvia_ponte_whatsapp(cartella, "avvia"); }

// Unlike a start, stopping reads the state at once and gives no detail on failure, only `ok`
// false.
Esito<json> whatsapp_ferma(std::string cartella) {
    PROVA_ASSEGNA(qui, cartella_e_home(cartella));
    const auto script = script_whatsapp(qui.cartella);
    if (!script) return da_installare();
    PROVA_ASSEGNA(uscita, esegui_script(qui, *script, {"ferma"}, secondi_ponte));
    return json{{"ok", uscita.codice == 0}, {"stato", stato_dopo(qui)}};
}

}  // namespace vrk::whatsapp
