// Linking the media server to the customer's Claude Code and undoing it. Claude Code's own
// command line does the work; in dry-run mode the commands edit ~/.claude.json themselves.
#include "app/higgsfield/higgsfield.hpp"
#include "app/higgsfield/interno.hpp"

#include "app/comune/conferma.hpp"
#include "app/comune/file.hpp"
#include "app/comune/log.hpp"
#include "app/comune/processo.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/privato.hpp"
#include "piattaforma/testo.hpp"

namespace vrk::higgsfield {

namespace {

constexpr std::uint64_t secondi_aggiunta = 60;
constexpr std::uint64_t secondi_scollega = 30;
constexpr std::size_t massimo_dettaglio = 160;

// Each field holds the Italian and the English wording. chiedi calls the fields when the box is
// about to open, so the constants below do not fix a language.
struct Domanda {
    Testo titolo, testo, si, no;
};

constexpr Domanda domanda_collega{
    {"Collego Higgsfield al tuo Claude?", "Connect Higgsfield to your Claude?"},
    {"Aggiungo Higgsfield ai server di Claude sul tuo Mac, nel tuo profilo, e apro il login nel browser. Le chiavi del login le tiene Claude Code: l'app non le vede. Ogni immagine o video userà i crediti del tuo piano Higgsfield, solo con il tuo ok e mai oltre il tetto che scegli dopo.",
     "I add Higgsfield to Claude’s servers on your Mac, in your profile, and open the sign-in in your browser. Claude Code keeps the sign-in keys: the app never sees them. Every image or video will use credits from your Higgsfield plan, only with your OK and never above the cap you choose next."},
    {"Collega", "Connect"},
    {"Non adesso", "Not now"},
};

constexpr Domanda domanda_scollega{
    {"Scollego Higgsfield?", "Disconnect Higgsfield?"},
    {"Tolgo Higgsfield dai server di Claude sul tuo Mac e dimentico il login. Immagini, video, tetto e registro restano nella tua cartella. Per chiudere anche dal loro lato, togli l'accesso dal tuo account Higgsfield.",
     "I remove Higgsfield from Claude’s servers on your Mac and forget the sign-in. Images, videos, the cap and the log stay in your folder. To close it on their side too, remove the access from your Higgsfield account."},
    {"Scollega", "Disconnect"},
    {"Lascia collegato", "Keep it connected"},
};

bool chiedi(guscio::Applicazione& app, const Domanda& d) {
    // The box turns the Mac's wording into the PC's itself.
    return comune::chiedi_conferma(app, d.titolo(), d.testo(), d.si(), d.no());
}

std::string percorso_claude_json(std::string_view home) { return percorsi::unisci_percorso(home, {".claude.json"}); }

// ~/.claude.json rewritten whole. Claude Code keeps the customer's account there, so the file
// stays private and is replaced in one rename: a crash never leaves it half written.
Esito<> scrivi_claude_json(std::string_view home, const json& valore) {
    // Takes the complete document: callers must pass back what they read along with their change,
    // or the customer's other settings are lost.
    return privato::scrivi_file_privato(percorso_claude_json(home), testo_json(valore));
}

std::optional<json> leggi_claude_json(std::string_view home) {
    const auto testo = comune::leggi_testo(percorso_claude_json(home));
    if (!testo) return std::nullopt;
    return analizza_json(*testo);
}

// The dry-run stand-in for `claude mcp add`: the entry under mcpServers, everything else kept.
Esito<> aggiungi_a_secco(std::string_view home) {
    json claude = leggi_claude_json(home).value_or(json::object());
    const auto non_oggetto = [] {
        return errore(TipoErrore::Formato, std::string(tr("~/.claude.json non è un oggetto: lasciato com'era.",
                                                          "~/.claude.json isn’t an object: left as it was.")));
    };
    // Writing over another shape would lose what the customer's file holds.
    if (!claude.is_object()) return non_oggetto();
    // On an object, operator[] adds a missing key as null, so the next line covers both an absent
    // and a null mcpServers. The reference points into claude, so the entry set through it is part
    // of what gets written.
    json& server = claude["mcpServers"];
    if (server.is_null()) server = json::object();
    // Returns before the write, so the file on disk is untouched even though claude may have
    // changed in memory.
    if (!server.is_object()) return non_oggetto();
    // Replaces an existing higgsfield entry whole, so repeating the dry run gives the same result.
    // Its neighbours under mcpServers stay.
    server["higgsfield"] = {{"type", "http"}, {"url", endpoint_mcp}};
    return scrivi_claude_json(home, claude);
}

// The dry-run counterpart of the removal. A file that cannot be read or is not an object is left
// alone, and erasing an entry that is not there does nothing.
void togli_a_secco(std::string_view home) {
    auto claude = leggi_claude_json(home);
    if (!claude || !claude->is_object()) return;
    if (auto it = claude->find("mcpServers"); it != claude->end() && it->is_object()) it->erase("higgsfield");
    (void)scrivi_claude_json(home, *claude);
}

// The last line of the error output, escape sequences removed, at most 160 characters.
std::string ultima_riga_errori(std::string_view errori) {
    // Cleaned before the cut, so escape sequences do not use up the length allowed for the detail.
    const auto pulito = comune::togli_sequenze_terminale(errori);
    const auto righe = testo::righe(pulito);
    // back() on an empty list is undefined, so an empty error output has to leave here.
    if (righe.empty()) return {};
    return std::string(testo::primi_caratteri(righe.back(), massimo_dettaglio));
}

// The final false is where higgsfield_controlla passes true; linking and unlinking answer with
// this form of the state.
json stato_senza_controllo(const Luogo& qui) { return valuta_higgsfield(qui.cartella, qui.home, std::nullopt, false); }

}  // namespace

// Registers the server if needed, then sets the hook and starts the sign-in. An ok of true means
// the sign-in has started, not that the customer has finished it; higgsfield_controlla follows it
// from there.
Esito<json> higgsfield_collega(guscio::Applicazione& app, std::string cartella) {
    PROVA_ASSEGNA(qui, luogo(cartella));
    // Comes before the question, so the customer is not asked to approve a link that could not go
    // ahead.
    if (!percorso_script_higgsfield(qui.cartella)) return json{{"ok", false}, {"stato", stato_senza_controllo(qui)}};
    if (!comune::strumenti_presenti()) return json{{"ok", false}, {"motivo", "strumenti-apple"}};

    // A server already registered in some scope skips both the question and the add. Calling this
    // again therefore just restarts the sign-in.
    if (!ambito_higgsfield(qui.home, qui.cartella)) {
        if (!chiedi(app, domanda_collega)) return json{{"ok", false}, {"annullato", true}};
        if (e_a_secco()) {
            comune::scrivi_log_installer("claude mcp add --transport http --scope user higgsfield " +
                                         std::string(endpoint_mcp));
            PROVA(aggiungi_a_secco(qui.home));
        } else {
            PROVA_ASSEGNA(comando, comando_claude_mcp(qui.cartella, qui.home,
                                                      {"mcp", "add", "--transport", "http", "--scope", "user",
                                                       "higgsfield", std::string(endpoint_mcp)}));
            PROVA_ASSEGNA(uscita, comune::esegui_processo(comando, std::nullopt, secondi_aggiunta));
            // Claude Code may answer an error and still have registered the server.
            if (uscita.codice != 0 && !ambito_higgsfield(qui.home, qui.cartella)) {
                // Reached only when the command failed and the server is still not registered. The
                // computed state is overwritten with the error and its reason, and the hook and
                // the sign-in are skipped.
                json stato = stato_senza_controllo(qui);
                stato["stato"] = "errore";
                stato["motivo"] = "aggiunta";
                return json{{"ok", false}, {"stato", std::move(stato)}, {"dettaglio", ultima_riga_errori(uscita.errori)}};
            }
        }
    }
    (void)metti_gancio_higgsfield(qui.cartella);
    // Ends any sign-in still running before starting its own. In dry-run mode it only writes a log
    // line.
    PROVA(avvia_accesso_higgsfield(qui.cartella, qui.home));
    return json{{"ok", true}, {"stato", stato_senza_controllo(qui)}};
}

// Success is judged by the state read at the end, not by the commands' exit codes. A refusal at
// the question returns before anything is touched.
Esito<json> higgsfield_scollega(guscio::Applicazione& app, std::string cartella) {
    PROVA_ASSEGNA(qui, luogo(cartella));
    if (!chiedi(app, domanda_scollega)) return json{{"ok", false}, {"annullato", true}};
    // A sign-in still open in the browser is ended first, so it cannot complete while the link is
    // being removed.
    ferma_accesso_higgsfield();
    // Read while the server is still registered: once it is gone there is no scope left to find,
    // and the remove command needs it.
    const auto scope = scope_claude(ambito_higgsfield(qui.home, qui.cartella));
    if (e_a_secco()) {
        comune::scrivi_log_installer("claude mcp logout higgsfield; claude mcp remove higgsfield");
        togli_a_secco(qui.home);
    } else {
        // Whatever the two runs answer, the state read afterwards tells whether the link is gone.
        PROVA_ASSEGNA(esci, comando_claude_mcp(qui.cartella, qui.home, {"mcp", "logout", "higgsfield"}));
        (void)comune::esegui_processo(esci, std::nullopt, secondi_scollega);
        // Removal follows the logout, which refers to the server by name and so needs it still
        // registered.
        PROVA_ASSEGNA(togli, comando_claude_mcp(qui.cartella, qui.home,
                                                {"mcp", "remove", "--scope", std::string(scope), "higgsfield"}));
        (void)comune::esegui_processo(togli, std::nullopt, secondi_scollega);
    }
    // Only the account and sign-in entries are dropped from the panel; whatever else it holds is
    // written back.
    json pannello = leggi_pannello_higgsfield(qui.cartella);
    pannello.erase("conto");
    pannello.erase("login");
    scrivi_pannello_higgsfield(qui.cartella, pannello);

    json stato = stato_senza_controllo(qui);
    const json* configurato = membro(stato, "configurato");
    // Only an explicit false counts as unlinked. If the removal failed and configurato is still
    // true, or the member is missing, the answer carries ok false.
    const bool tolto = configurato && configurato->is_boolean() && !configurato->get<bool>();
    return json{{"ok", tolto}, {"stato", std::move(stato)}};
}

}  // namespace vrk::higgsfield
