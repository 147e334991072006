#include "app/claude/claude.hpp"

#include "app/comune/fidata.hpp"
#include "app/comune/log.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/terminale.hpp"

#include <filesystem>
#include <vector>

namespace vrk::claude {

namespace {

// The two terminal windows: Claude Code's own screen in the trusted terms folder, so that only
// the terms question comes up, and its sign-in in the home folder as the fallback.
struct Finestra {
    bool cartella_termini;  // else the home folder
    std::vector<std::string> argomenti;
    std::string_view log_dopo;  // the dry-run line after the Claude path
    std::string_view risposta_a_secco;
    Testo risposta;
};

const Finestra finestra_termini{
    true, {},
    "' per accettare i Termini di Claude",
    "A secco: Terminale simulato.",
    {"Si è aperta una finestra del Terminale con Claude. Quando hai accettato, chiudi la finestra e premi «Ricontrolla».",
     "A Terminal window with Claude has opened. Once you’ve accepted, close the window and press “Check again”."},
};

const Finestra finestra_accesso{
    false, {"auth", "login"},
    " auth login' (ripiego dell'accesso)",
    "A secco: ripiego simulato.",
    {"Si è aperta una finestra: segui la pagina di Claude nel browser, poi torna qui. La finestra la puoi chiudere.",
     "A window has opened: follow the Claude page in your browser, then come back here. You can close the window."},
};

Esito<json> apri_finestra(const Finestra& finestra) {
    const auto home = percorsi::cartella_home();
    const auto claude = comune::trova_claude(home);
    if (!claude) return errore(TipoErrore::Avvio, std::string(tr("Claude Code non trovato.", "Claude Code not found.")));
    if (e_a_secco()) {
        comune::scrivi_log_installer(std::string(terminale::nome_terminale()) + " apre '" + *claude +
                                     std::string(finestra.log_dopo));
        return finestra.risposta_a_secco;
    }
    std::string cartella = home;
    if (finestra.cartella_termini) {
        cartella = percorsi::unisci_percorso(comune::cartella_supporto(home), {"claude-termini"});
        std::error_code ec;
        std::filesystem::create_directories(percorsi::percorso_fs(cartella), ec);
        if (ec) return std::unexpected(Errore::da_codice("mkdir", ec));
        comune::segna_cartella_fidata(home, cartella);
    }
    PROVA(terminale::apri_terminale_visibile(cartella, *claude, finestra.argomenti));
    return finestra.risposta();
}

}  // namespace

Esito<json> claude_termini_apri() { return apri_finestra(finestra_termini); }

Esito<json> accesso_terminale() { return apri_finestra(finestra_accesso); }

}  // namespace vrk::claude
