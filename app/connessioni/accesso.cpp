#include "app/connessioni/connessioni.hpp"

#include "app/claude/claude.hpp"
#include "app/comune/ambiente_figli.hpp"
#include "app/comune/log.hpp"
#include "app/comune/processo.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <thread>

namespace vrk::connessioni {

namespace {

constexpr std::uint64_t secondi_uscita_account = 30;
constexpr std::size_t massimo_link = 4000;
constexpr std::size_t massimo_messaggio = 200;
// What the sign-in prints is small; a child that never stops printing keeps only its tail.
constexpr std::size_t massimo_uscita = 64000;
constexpr std::size_t tenuto_uscita = 32000;

// Claude's own sign-in pages: its chat site, its main site, its developer platform and console.
constexpr auto inizi_link = std::to_array<std::string_view>({
    "https://claude.ai/",
    "https://anthropic.com/",
    "https://platform.claude.com/",
    "https://console.anthropic.com/",
});

constexpr std::string_view invito_codice = "Paste code here if prompted >";
constexpr std::string_view riga_log_accesso = "claude auth login --claudeai, nascosto (a secco: il Claude finto delle prove)";

std::string non_trovato() {
    return std::string(tr("Claude Code non trovato: prima installalo.", "Claude Code isn’t there yet: install it first."));
}

// How many bytes at the end of `t` begin a UTF-8 sequence that the next read completes.
std::size_t coda_incompleta(std::string_view t) {
    for (std::size_t indietro = 1; indietro <= 3 && indietro <= t.size(); ++indietro) {
        const auto byte = static_cast<unsigned char>(t[t.size() - indietro]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const std::size_t lunghezza = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return lunghezza > indietro ? indietro : 0;
    }
    return 0;
}

void aggiungi_uscita(Custodito<std::string>& uscita, std::string_view pezzo) {
    auto testo_uscita = uscita.blocca();
    testo_uscita->append(testo::utf8_sostituisci(pezzo));
    if (testo_uscita->size() <= massimo_uscita) return;
    std::size_t taglio = testo_uscita->size() - tenuto_uscita;
    while (taglio < testo_uscita->size() && (static_cast<unsigned char>((*testo_uscita)[taglio]) & 0xC0) == 0x80) ++taglio;
    testo_uscita->erase(0, taglio);
}

// Thread body: the pipe's text appended to the shared output, in chunks of at most 2048 bytes,
// until the pipe ends. A character cut by a chunk is kept for the next one.
void leggi_in_uscita(Fd tubo, std::shared_ptr<Custodito<std::string>> uscita) {
    std::string resto;
    for (;;) {
        char blocco[2048];
        const ssize_t letti = ::read(tubo.get(), blocco, sizeof blocco);
        if (letti < 0 && errno == EINTR) continue;
        if (letti <= 0) break;
        resto.append(blocco, static_cast<std::size_t>(letti));
        const std::size_t tenuti = coda_incompleta(resto);
        aggiungi_uscita(*uscita, std::string_view(resto).substr(0, resto.size() - tenuti));
        resto.erase(0, resto.size() - tenuti);
    }
    if (!resto.empty()) aggiungi_uscita(*uscita, resto);
}

// Whether the record's child still runs; a child that cannot be asked counts as running, so that
// a second sign-in is never started beside it.
bool in_corso(pannello::Accesso& accesso) {
    if (!accesso.figlio) return false;
    const auto fine = accesso.figlio->controlla();
    return !fine || !*fine;
}

Esito<std::string> avvia(Custodito<pannello::Accesso>& record, const Testo& non_parte) {
    auto accesso = record.blocca();
    if (in_corso(*accesso)) return std::string("in corso");
    const auto home = percorsi::cartella_home();
    const auto claude = comune::trova_claude(home);
    if (!claude) return errore(TipoErrore::Avvio, non_trovato());

    processo::DescrizioneComando comando{.programma = *claude, .argomenti = {"auth", "login", "--claudeai"}};
    comune::ambiente_claude_code(comando, home, *claude);
    claude::dimentica_prova_claude();
    auto figlio = processo::Figlio::avvia(
        comando, {.ingresso = processo::Flusso::Tubo, .uscita = processo::Flusso::Tubo, .errori = processo::Flusso::Tubo});
    if (!figlio) return errore(TipoErrore::Avvio, std::string(non_parte()) + figlio.error().messaggio);

    auto uscita = std::make_shared<Custodito<std::string>>();
    // The readers own the output pipes from here on; they end when the child's outputs close.
    // Without them nobody would see the link: the child goes (its destructor ends it).
    try {
        std::thread(leggi_in_uscita, std::move(figlio->uscita()), uscita).detach();
        std::thread(leggi_in_uscita, std::move(figlio->errori()), uscita).detach();
    } catch (const std::system_error& e) {
        return errore(TipoErrore::Sistema, std::string(non_parte()) + e.what());
    }
    accesso->ingresso = std::move(figlio->ingresso());
    accesso->figlio = std::move(*figlio);
    accesso->uscita = std::move(uscita);
    accesso->finito = false;
    accesso->avviato = true;
    if (e_a_secco()) comune::scrivi_log_installer(riga_log_accesso);
    return std::string("avviato");
}

json o_null(const std::optional<std::string>& valore) { return valore ? json(*valore) : json(nullptr); }

}  // namespace

std::optional<std::string> trova_link_accesso(std::string_view t) {
    std::size_t pos = 0, inizio = 0;
    for (;;) {
        const std::size_t qui = pos;
        bool fine_pezzo = pos >= t.size();
        if (!fine_pezzo) {
            const auto c = testo::leggi_carattere(t, pos);
            fine_pezzo = c && testo::e_spazio(*c);
        }
        if (!fine_pezzo) continue;
        auto pezzo = t.substr(inizio, qui - inizio);
        while (!pezzo.empty() && std::string_view(",.);").find(pezzo.back()) != std::string_view::npos)
            pezzo.remove_suffix(1);
        if (pezzo.size() < massimo_link)
            for (auto prefisso : inizi_link)
                if (pezzo.starts_with(prefisso)) return std::string(pezzo);
        if (qui >= t.size()) return std::nullopt;
        inizio = pos;
    }
}

namespace {

bool carattere_di_codice(char c) {
    return testo::e_lettera_ascii(c) || testo::e_cifra(c) || std::string_view("#_-.~").find(c) != std::string_view::npos;
}

// A sign-in that echoes what was typed into it would hand the pasted code back to the page: every
// piece of the line shaped like a sign-in code (quotes and punctuation around it aside) is hidden.
std::string senza_codici(std::string_view riga) {
    std::string uscita;
    std::size_t pos = 0;
    while (pos < riga.size()) {
        if (!carattere_di_codice(riga[pos])) {
            uscita += riga[pos++];
            continue;
        }
        const std::size_t inizio = pos;
        while (pos < riga.size() && carattere_di_codice(riga[pos])) ++pos;
        auto pezzo = riga.substr(inizio, pos - inizio);
        // A full stop or a hyphen that ends a sentence is no part of the code.
        std::size_t coda = 0;
        while (coda < pezzo.size() && (pezzo[pezzo.size() - 1 - coda] == '.' || pezzo[pezzo.size() - 1 - coda] == '-')) ++coda;
        if (claude::codice_accesso_valido(pezzo.substr(0, pezzo.size() - coda))) {
            uscita += "[nascosto]";
            uscita.append(pezzo.substr(pezzo.size() - coda));
        } else {
            uscita.append(pezzo);
        }
    }
    return uscita;
}

}  // namespace

std::string messaggio_accesso(std::string_view uscita) {
    const auto righe_testo = testo::sostituisci_tutto(uscita, invito_codice, "\n");
    std::string_view ultima;
    for (auto riga : testo::righe(righe_testo)) {
        riga = testo::taglia(riga);
        if (!riga.empty() && riga.find("https://") == std::string_view::npos) ultima = riga;
    }
    return std::string(testo::primi_caratteri(senza_codici(ultima), massimo_messaggio));
}

Esito<std::string> avvia_accesso_claude(Custodito<pannello::Accesso>& accesso) {
    return avvia(accesso, Testo{"Il login non parte: ", "The sign-in doesn’t start: "});
}

Esito<std::string> stato_accesso(Custodito<pannello::Accesso>& accesso) {
    return avvia(accesso, Testo{"l'accesso non parte: ", "sign-in doesn’t start: "});
}

Esito<json> accesso_stato(Custodito<pannello::Accesso>& record) {
    json stato = {{"fase", ""}, {"link", false}, {"messaggio", ""},
                  {"accesso", nullptr}, {"piano", nullptr}, {"account", nullptr}};
    bool finito = false;
    std::int32_t codice = 0;
    {
        auto accesso = record.blocca();
        if (accesso->figlio)
            if (const auto fine = accesso->figlio->controlla(); fine && *fine) {
                accesso->finito = true;
                accesso->codice_uscita = **fine;
                accesso->figlio.reset();
                accesso->ingresso.chiudi();
            }
        const std::string uscita = *accesso->uscita->blocca();
        stato["link"] = trova_link_accesso(uscita).has_value();
        if (!accesso->avviato || accesso->figlio) {
            stato["fase"] = accesso->avviato ? "attesa" : "nessuno";
            return stato;
        }
        stato["messaggio"] = messaggio_accesso(uscita);
        finito = accesso->finito;
        codice = accesso->codice_uscita;
    }
    // The account status may take seconds; the sign-in commands, some of which run on the UI
    // thread, must not wait for it, so it runs without the record's lock.
    const auto login = leggi_login_claude(percorsi::cartella_home());
    const bool fatto = finito && codice == 0 && login.accesso == true;
    stato["fase"] = fatto ? "fatto" : "errore";
    if (fatto) {
        stato["messaggio"] = "";
        claude::dimentica_prova_claude();
    }
    if (login.accesso) stato["accesso"] = *login.accesso;
    stato["piano"] = o_null(login.piano);
    stato["account"] = o_null(login.account);
    return stato;
}

Esito<json> accesso_cambia(Custodito<pannello::Accesso>& accesso) {
    const auto home = percorsi::cartella_home();
    const auto claude = comune::trova_claude(home);
    if (!claude) return errore(TipoErrore::Avvio, non_trovato());
    processo::DescrizioneComando comando{.programma = *claude, .argomenti = {"auth", "logout"}};
    comune::ambiente_claude_code(comando, home, *claude);
    // Only whether the sign-out ran matters: its status and outputs are not looked at.
    PROVA(comune::esegui_processo(comando, std::nullopt, secondi_uscita_account));
    if (e_a_secco()) comune::scrivi_log_installer("claude auth logout (cambia account), poi claude auth login --claudeai");
    PROVA_ASSEGNA(risposta, stato_accesso(accesso));
    return json(risposta);
}

}  // namespace vrk::connessioni
