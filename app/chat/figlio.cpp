#include "app/chat/figlio.hpp"

#include "app/chat/regole/regole.hpp"
#include "app/chat/sessioni.hpp"
#include "app/comune/ambiente_figli.hpp"
#include "app/comune/fidata.hpp"
#include "app/comune/lingua_file.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/testo.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <cerrno>
#include <chrono>
#include <exception>
#include <system_error>
#include <thread>

namespace vrk::chat::interno {

namespace {

// What Claude Code may never do from the system's chats, whatever its own rules and the
// customer's answers say; the remote listener's runs get the same list.
constexpr auto vietate_fisse = std::to_array<std::string_view>({
    "Edit(./moduli/**)",
    "Write(./moduli/**)",
    "Edit(./.claude/settings.json)",
    "Write(./.claude/settings.json)",
    "Edit(./.claude/hooks/**)",
    "Write(./.claude/hooks/**)",
    "Edit(./.kit/**)",
    "Write(./.kit/**)",
    "Read(./**/*.env)",
    "Read(./**/*.key)",
    "WebFetch",
    "WebSearch",
    "Edit(./memory/regole_apprese.md)",
    "Write(./memory/regole_apprese.md)",
    "Edit(./registro/approvazioni.md)",
    "Write(./registro/approvazioni.md)",
    "Edit(./.vrk/impara/**)",
    "Write(./.vrk/impara/**)",
    "Edit(./.vrk/benvenuto/**)",
    "Write(./.vrk/benvenuto/**)",
    "Edit(./.vrk/costruzione/**)",
    "Write(./.vrk/costruzione/**)",
    "Bash(node moduli/benvenuto/benvenuto.mjs regola attiva*)",
    "Bash(node moduli/benvenuto/benvenuto.mjs regola ritira*)",
    "Read(~/.config/dorvanta/**)",
    "Edit(~/dorvanta/controllo/**)",
    "Write(~/dorvanta/controllo/**)",
    "Edit(~/dorvanta/collegamenti/google/*.json)",
    "Write(~/dorvanta/collegamenti/google/*.json)",
    "Edit(~/dorvanta/collegamenti/google/proposte/**)",
    "Write(~/dorvanta/collegamenti/google/proposte/**)",
    "Bash(python3 moduli/collega-google/collega_google.py client*)",
    "Bash(python3 moduli/collega-google/collega_google.py autorizza*)",
    "Bash(python3 moduli/collega-google/collega_google.py token-sviluppatore*)",
    "Bash(python3 moduli/collega-google/collega_google.py scollega*)",
    "Bash(python3 moduli/collega-social/collega_social.py accetta*)",
    "Bash(python3 moduli/collega-social/collega_social.py imposta*)",
    "Bash(python3 moduli/collega-social/collega_social.py pronto * --login*)",
    "Bash(bash moduli/collega-social/installa.sh --si*)",
    "Bash(sh moduli/collega-social/installa.sh --si*)",
    "Bash(moduli/collega-social/installa.sh --si*)",
    "Bash(moduli/collega-social/instagram/avvia.sh --login*)",
    "Bash(moduli/collega-social/linkedin/avvia.sh --login*)",
    "Bash(moduli/collega-social/tiktok/avvia.sh --login*)",
    "Bash(sh moduli/collega-social/instagram/avvia.sh --login*)",
    "Bash(sh moduli/collega-social/linkedin/avvia.sh --login*)",
    "Bash(sh moduli/collega-social/tiktok/avvia.sh --login*)",
    "Bash(bash moduli/collega-social/instagram/avvia.sh --login*)",
    "Bash(bash moduli/collega-social/linkedin/avvia.sh --login*)",
    "Bash(bash moduli/collega-social/tiktok/avvia.sh --login*)",
    "Bash(moduli/collega-social/youtube/collega.sh*)",
    "Bash(sh moduli/collega-social/youtube/collega.sh*)",
    "Bash(bash moduli/collega-social/youtube/collega.sh*)",
    "Edit(~/.config/dorvanta/social/**)",
    "Write(~/.config/dorvanta/social/**)",
    "Bash(python3 moduli/collega-universita/universita.py controllo installa*)",
    "Bash(python3 moduli/collega-universita/universita.py soluzioni regola libere*)",
    "Edit(~/.config/dorvanta/universita/**)",
    "Write(~/.config/dorvanta/universita/**)",
    "Bash(python3 moduli/collega-fatture-in-cloud/collega_fattureincloud.py collega*)",
    "Bash(python3 moduli/collega-fatture-in-cloud/collega_fattureincloud.py scollega*)",
    "Edit(~/dorvanta/collegamenti/fattureincloud/*.json)",
    "Write(~/dorvanta/collegamenti/fattureincloud/*.json)",
    "Edit(~/dorvanta/collegamenti/fattureincloud/bozze/**)",
    "Write(~/dorvanta/collegamenti/fattureincloud/bozze/**)",
    "Bash(python3 moduli/collega-whatsapp/collega_whatsapp.py accetta*)",
    "Bash(python3 moduli/collega-whatsapp/collega_whatsapp.py collega*)",
    "Bash(python3 moduli/collega-whatsapp/collega_whatsapp.py scollega*)",
    "Bash(python3 moduli/collega-whatsapp/collega_whatsapp.py disinstalla*)",
    "Bash(python3 moduli/collega-whatsapp/collega_whatsapp.py servizio installa*)",
    "Bash(python3 moduli/collega-whatsapp/collega_whatsapp.py invii accendi*)",
    "Bash(bash moduli/collega-whatsapp/installa.sh*)",
    "Edit(~/dorvanta/collegamenti/whatsapp.json)",
    "Write(~/dorvanta/collegamenti/whatsapp.json)",
    "Edit(~/dorvanta/collegamenti/whatsapp/**)",
    "Write(~/dorvanta/collegamenti/whatsapp/**)",
    "Bash(python3 moduli/collega-higgsfield/higgsfield.py tetto imposta*)",
    "Bash(python3 moduli/collega-higgsfield/higgsfield.py hook*)",
    "Edit(~/dorvanta/collegamenti/higgsfield.json)",
    "Write(~/dorvanta/collegamenti/higgsfield.json)",
    "Edit(~/dorvanta/collegamenti/higgsfield/**)",
    "Write(~/dorvanta/collegamenti/higgsfield/**)",
    "mcp__higgsfield__tiktok_publish",
    "mcp__higgsfield__tiktok_prepare_publish",
    "mcp__higgsfield__tiktok_connect",
    "mcp__higgsfield__tiktok_reconnect",
    "mcp__higgsfield__publish_project",
    "mcp__higgsfield__publish_website",
    "mcp__higgsfield__publish_playable_game",
    "mcp__higgsfield__deploy_website",
    "mcp__higgsfield__participate_in_contest",
    "mcp__higgsfield__cancel_trial_auto_renewal",
    "mcp__higgsfield__sandbox_exec",
    "mcp__higgsfield__website_secrets",
    "mcp__higgsfield__delete_project",
    "mcp__higgsfield__delete_folder",
    "mcp__higgsfield__create_voice",
    "mcp__higgsfield__create_voice_from_confirmed_audio",
    "Bash(python3 moduli/collega-vercel/collega_vercel.py collega*)",
    "Bash(python3 moduli/collega-vercel/collega_vercel.py scollega*)",
    "Bash(python3 moduli/collega-vercel/collega_vercel.py azioni accendi*)",
    "Bash(python3 moduli/collega-supabase/collega_supabase.py collega*)",
    "Bash(python3 moduli/collega-supabase/collega_supabase.py scollega*)",
    "Bash(python3 moduli/collega-supabase/collega_supabase.py azioni accendi*)",
    "Bash(python3 moduli/collega-supabase/collega_supabase.py riconcilia *)",
    "Edit(~/dorvanta/collegamenti/vercel/**)",
    "Write(~/dorvanta/collegamenti/vercel/**)",
    "Edit(~/dorvanta/collegamenti/supabase/**)",
    "Write(~/dorvanta/collegamenti/supabase/**)",
    "Bash(python3 moduli/collega-outlook/collega_outlook.py login*)",
    "Bash(python3 moduli/collega-outlook/collega_outlook.py scollega*)",
    "Bash(python3 moduli/collega-outlook/collega_outlook.py azioni accendi*)",
    "Bash(python3 moduli/collega-outlook/collega_outlook.py risposte-facili imposta*)",
    "Bash(python3 moduli/collega-outlook/collega_outlook.py risposte-facili riammetti*)",
    "Bash(python3 moduli/collega-whatsapp/collega_whatsapp.py risposte-facili imposta*)",
    "Bash(python3 moduli/collega-whatsapp/collega_whatsapp.py risposte-facili riammetti*)",
    "Edit(~/dorvanta/collegamenti/outlook/**)",
    "Write(~/dorvanta/collegamenti/outlook/**)",
    "Edit(~/dorvanta/collegamenti/risposte-facili/**)",
    "Write(~/dorvanta/collegamenti/risposte-facili/**)",
    "Edit(~/dorvanta/risposte-facili/**)",
    "Write(~/dorvanta/risposte-facili/**)",
    "Bash(script *)",
    "Bash(/usr/bin/script *)",
    "Bash(winpty *)",
    "Bash(/usr/bin/winpty *)",
    "Bash(winpty.exe *)",
    "mcp__claude_ai_Gmail__send_message",
    "mcp__claude_ai_Gmail__reply",
    "mcp__claude_ai_Gmail__forward",
    "mcp__claude_ai_Google_Calendar__respond_to_event",
    "Bash(node moduli/benvenuto/benvenuto.mjs passo posta-1*)",
    "Bash(node moduli/benvenuto/benvenuto.mjs passo calendario-1*)",
});
static_assert(vietate_fisse.size() == 133);

constexpr std::string_view installazione_ufficiale = "irm https://claude.ai/install.ps1 | iex";

constexpr auto attesa_scrittura = std::chrono::seconds(10);
constexpr std::size_t pezzo_errori = 2048;
constexpr std::size_t massimo_errori = 64000;
constexpr std::size_t tenuti_errori = 32000;

std::string testo_errore_avvio(const Errore& e) {
    return std::string(tr("Claude non parte: ", "Claude doesn’t start: ")) + e.messaggio;
}

// The length of an incomplete UTF-8 sequence at the end of the text (0 when it ends whole).
std::size_t coda_incompleta(std::string_view testo) {
    const std::size_t guarda = std::min<std::size_t>(3, testo.size());
    for (std::size_t indietro = 1; indietro <= guarda; ++indietro) {
        const auto c = static_cast<unsigned char>(testo[testo.size() - indietro]);
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const std::size_t lunghezza = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return lunghezza > indietro ? indietro : 0;
    }
    return 0;
}

}  // namespace

Ingresso::Ingresso(Fd fd) : m_fd(std::move(fd)) {}

Esito<> Ingresso::scrivi(std::string_view riga) {
    std::lock_guard blocco(m_mutex);
    if (!m_fd) return errore(TipoErrore::Sistema, "ingresso chiuso");
    // A child that stops reading costs a bounded wait, not a hang.
    return disco::scrivi_entro(m_fd.get(), riga, std::chrono::steady_clock::now() + attesa_scrittura);
}

std::string modello_valido(std::string_view modello) {
    if (modello == "opus" || modello == "haiku" || modello == "sonnet") return std::string(modello);
    return "sonnet";
}

std::string prompt_con_collegamenti(bool inglese, std::string_view collegamenti) {
    std::string prompt(prompt_chat(inglese));
    if (!collegamenti.empty()) {
        prompt += ' ';
        prompt += collegamenti;
    }
    return prompt;
}

std::vector<std::string> argomenti_chat(const ParametriFiglio& p) {
    std::vector<std::string> argomenti = {
        "-p", "--input-format", "stream-json", "--output-format", "stream-json", "--verbose",
        "--include-partial-messages", "--permission-prompt-tool", "stdio", "--permission-mode",
        p.modo_auto ? "auto" : "default", "--model", modello_valido(p.modello),
    };
    if (p.sessione) {
        argomenti.emplace_back("--resume");
        argomenti.push_back(*p.sessione);
    }
    argomenti.emplace_back("--append-system-prompt");
    argomenti.push_back(p.prompt);
    argomenti.emplace_back("--settings");
    argomenti.push_back(p.impostazioni.empty() ? regole::regole_settings_chat() : p.impostazioni);
    argomenti.emplace_back("--allowedTools");
    argomenti.insert(argomenti.end(), p.permesse.begin(), p.permesse.end());
    argomenti.emplace_back("--disallowedTools");
    argomenti.insert(argomenti.end(), vietate_fisse.begin(), vietate_fisse.end());
    for (auto& regola : regole::regole_vietate_aggiunte()) argomenti.push_back(std::move(regola));
    return argomenti;
}

bool e_claude_npm(std::string_view percorso) {
    const auto minuscolo = testo::minuscolo_ascii(percorso);
    return minuscolo.ends_with(".cmd") || minuscolo.ends_with(".bat");
}

std::string rifiuto_npm() {
    if (inglese())
        return "The chat needs Claude Code installed with the official installer (claude.exe). This PC only has the npm one (claude.cmd), which on Windows can’t carry the Kit’s instructions. Install it from the app’s “Claude” step, or in PowerShell with: " +
               std::string(installazione_ufficiale) + ". Then reopen the chat.";
    return "Per la chat serve Claude Code installato con l'installer ufficiale (claude.exe). Su questo PC c'è solo quello di npm (claude.cmd), che su Windows non regge le istruzioni del Kit. Installalo dal passo «Claude» dell'app, oppure in PowerShell con: " +
           std::string(installazione_ufficiale) + ". Poi riapri la chat.";
}

namespace {

struct FirmaFile {
    std::uint64_t dimensione = 0;
    std::int64_t modifica_ns = 0;
    bool operator==(const FirmaFile&) const = default;
};

std::optional<FirmaFile> firma_file(const std::string& percorso) {
    const auto info = disco::stato(percorso);
    if (!info) return std::nullopt;
    return FirmaFile{info->dimensione, info->modifica_ns};
}

struct FidataVista {
    std::string home;
    std::string cartella;
    FirmaFile firma;
};
std::mutex g_fidate;
std::vector<FidataVista> g_fidate_viste;  // guarded by g_fidate

}  // namespace

void segna_fidata(std::string_view home, std::string_view cartella) {
    // In dry-run mode with a real home only the installer log records it, every time.
    if (e_a_secco() && !comune::e_cartella_temporanea(home)) return comune::segna_cartella_fidata(home, cartella);
    const auto file = percorsi::unisci_percorso(home, {".claude.json"});
    const auto vista = [&](const FidataVista& v) { return v.home == home && v.cartella == cartella; };
    if (const auto firma = firma_file(file)) {
        std::lock_guard blocco(g_fidate);
        const auto trovata = std::find_if(g_fidate_viste.begin(), g_fidate_viste.end(), vista);
        if (trovata != g_fidate_viste.end() && trovata->firma == *firma) return;
    }
    comune::segna_cartella_fidata(home, cartella);
    const auto dopo = firma_file(file);
    if (!dopo) return;
    std::lock_guard blocco(g_fidate);
    std::erase_if(g_fidate_viste, vista);
    g_fidate_viste.push_back({std::string(home), std::string(cartella), *dopo});
}

void prepara_fidata(std::string_view home, std::string_view cartella) {
    if (!e_a_secco() || comune::e_cartella_temporanea(home)) segna_fidata(home, cartella);
}

Esito<bool> avvia_claude_chat(const ContestoChat& contesto, StatoChat& stato, std::string_view cartella,
                              std::string_view stop, Lotto& lotto) {
    const auto& configurazione = *contesto.configurazione;
    const json voce = voce_cartella_chat(configurazione.file_chat, cartella);
    const auto sessione = sessione_cartella(voce);
    const auto sempre = sempre_per_avvio(configurazione.file_chat, cartella, configurazione.home, voce, lotto.eventi);
    segna_fidata(configurazione.home, cartella);
    if (e_claude_npm(configurazione.claude)) return errore(TipoErrore::Argomenti, rifiuto_npm());

    // In its automatic mode Claude Code decides most calls by itself: only the hook brings them
    // before the chat's rules. Without a hook that answers, every request comes to the
    // application instead, and so it does under a stop switch, which the automatic mode must
    // not overrule.
    const auto gancio = gancio_pronto(cartella, configurazione.home);
    const bool modo_auto = configurazione.modo_auto && stop.empty() && gancio;
    const ParametriFiglio parametri{
        .modo_auto = modo_auto,
        .modello = configurazione.modello,
        .sessione = sessione,
        .prompt = prompt_con_collegamenti(inglese(), configurazione.collegamenti),
        .permesse = regole::regole_permesse_chat(!stop.empty(), sempre, cartella, configurazione.home),
        .impostazioni = impostazioni_con_regole(gancio, cartella, configurazione.home),
    };
    processo::DescrizioneComando comando{
        .programma = configurazione.claude,
        .argomenti = argomenti_chat(parametri),
        .cartella_lavoro = std::string(cartella),
        .console = processo::Console::Nascosta,
    };
    // Remembered, so that only a changed Node is asked its version here, under the chat lock.
    auto node = comune::scegli_node_ricordato(configurazione.home);
    comune::ambiente_claude_code(comando, configurazione.home, configurazione.claude,
                                 node ? std::optional(std::move(node->percorso)) : std::nullopt);
    comando.imposta.emplace_back("CLAUDE_CODE_DISABLE_AUTO_MEMORY", "1");

    auto avviato = processo::Figlio::avvia(comando, {processo::Flusso::Tubo, processo::Flusso::Tubo, processo::Flusso::Tubo});
    if (!avviato) return errore(TipoErrore::Avvio, testo_errore_avvio(avviato.error()));
    auto figlio = std::move(*avviato);
    Fd uscita = std::move(figlio.uscita());
    Fd ingresso = std::move(figlio.ingresso());
    Fd errori = std::move(figlio.errori());
    if (!uscita) return errore(TipoErrore::Avvio, std::string(tr("uscita di Claude non disponibile", "Claude’s output not available")));
    if (!ingresso) return errore(TipoErrore::Avvio, std::string(tr("ingresso di Claude non disponibile", "Claude’s input not available")));

    const std::uint64_t generazione = stato.generazione + 1;
    auto buffer_errori = std::make_shared<ErroriFiglio>();
    try {
        // The reader waits for the chat lock, which the caller holds, before its first line.
        std::thread(raccogli_errori_processo, std::move(errori), buffer_errori).detach();
        std::thread(leggi_uscita_chat, contesto, generazione, std::move(uscita)).detach();
    } catch (const std::system_error& e) {
        // The child goes with `figlio`; a collector already running sees its pipe end.
        return errore(TipoErrore::Avvio, testo_errore_avvio(Errore{TipoErrore::Sistema, e.what()}));
    }

    stato.generazione = generazione;
    stato.figlio.emplace(SessioneClaude{
        .processo = std::move(figlio),
        .ingresso = std::make_shared<Ingresso>(std::move(ingresso)),
        .cartella = std::string(cartella),
        .modello = modello_valido(configurazione.modello),
        .stop = std::string(stop),
        .generazione = generazione,
        .inglese = inglese(),
        .modo_auto = modo_auto,
        .auto_impostato = configurazione.modo_auto,
        .decisioni = std::make_unique<Decisioni>(contesto),
    });
    stato.errori = std::move(buffer_errori);
    stato.uscita_altro.clear();
    stato.init_visto = false;
    stato.conversazione_persa = false;
    stato.messaggi_mostrati.clear();
    stato.id_sessione = sessione;
    if (!gancio) lotto.eventi.push_back({{"testo", avviso_senza_gancio()}, {"tipo", "avviso"}});
    // Walked once the child is on its way, so that the walk does not delay its start.
    if (auto uscite = regole::avviso_collegamenti_uscenti(cartella, configurazione.home))
        lotto.eventi.push_back({{"testo", std::move(*uscite)}, {"tipo", "avviso"}});
    lotto.scrivi_al_figlio(stato, {{"request", {{"subtype", "initialize"}}}, {"request_id", "init-1"}, {"type", "control_request"}});
    return sessione.has_value();
}

void aggiungi_errori(std::string& testo, std::string& resto, std::string_view pezzo) {
    std::string intero = std::move(resto);
    intero += pezzo;
    const std::size_t coda = coda_incompleta(intero);
    resto = intero.substr(intero.size() - coda);
    intero.resize(intero.size() - coda);
    testo += testo::utf8_sostituisci(intero);
    if (testo.size() <= massimo_errori) return;
    std::size_t taglio = testo.size() - tenuti_errori;
    while (taglio < testo.size() && (static_cast<unsigned char>(testo[taglio]) & 0xC0) == 0x80) ++taglio;
    testo.erase(0, taglio);
}

namespace {

void raccogli(const Fd& tubo, ErroriFiglio& errori) {
    char buffer[pezzo_errori];
    std::string resto;
    for (;;) {
        const ssize_t letti = ::read(tubo.get(), buffer, sizeof buffer);
        if (letti < 0 && errno == EINTR) continue;
        if (letti <= 0) break;
        std::lock_guard blocco(errori.mutex);
        aggiungi_errori(errori.testo, resto, std::string_view(buffer, static_cast<std::size_t>(letti)));
    }
    std::lock_guard blocco(errori.mutex);
    errori.testo += testo::utf8_sostituisci(resto);
}

}  // namespace

void raccogli_errori_processo(Fd tubo, std::shared_ptr<ErroriFiglio> errori) {
    // Appending may run out of memory; a detached thread must not take the application with it.
    try {
        raccogli(tubo, *errori);
    } catch (const std::exception&) {
    }
    {
        std::lock_guard blocco(errori->mutex);
        errori->finito = true;
    }
    errori->finito_segnale.notify_all();
}

}  // namespace vrk::chat::interno

namespace vrk::chat {

std::span<const std::string_view> regole_vietate_fisse() noexcept { return interno::vietate_fisse; }

}  // namespace vrk::chat
