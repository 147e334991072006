// The bridge's libraries: the Kit's installer downloads them (about 275 MB) on a thread of its own
// while the panel follows the download through the installation record.
#include "app/whatsapp/interno.hpp"
#include "app/whatsapp/whatsapp.hpp"

#include "app/comune/ambiente_figli.hpp"
#include "app/comune/processo.hpp"
#include "app/comune/programmi.hpp"
#include "app/comune/redazione.hpp"
#include "piattaforma/custodito.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/tempo.hpp"
#include "piattaforma/testo.hpp"

#include <chrono>
#include <set>
#include <system_error>
#include <thread>

namespace vrk::whatsapp {

namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t secondi_installazione = 1800;
constexpr std::size_t massimo_messaggio = 240;

constexpr Domanda domanda_installa{
    {"Scarico WhatsApp sul Mac?", "Download WhatsApp to your Mac?"},
    {"Scarico le librerie di WhatsApp e un Chromium senza finestra: circa 275 MB su disco, in una cartella solo tua (~/.config/dorvanta/whatsapp), fuori dal tuo sistema. Ci vogliono alcuni minuti, dipende dalla rete. Mentre aspetta il QR usa circa 370 MB di memoria, circa 1 GB quando è collegato. Lo togli quando vuoi.",
     "I’ll download the WhatsApp libraries and a windowless Chromium: about 275 MB on disk, in a folder only you can read (~/.config/dorvanta/whatsapp), outside your system. It takes a few minutes, depending on your connection. It uses about 370 MB of memory while waiting for the QR code and about 1 GB once connected. You can remove it any time."},
    {"Scarica", "Download"},
    {"Non adesso", "Not now"},
};

// The work folders whose installation thread runs in this process: a second confirmation never
// starts a second installer into the same data folder.
Custodito<std::set<std::string>>& in_installazione() {
    static Custodito<std::set<std::string>> cartelle;
    return cartelle;
}

std::string adesso() { return tempo::adesso_locale(tempo::Formato::Secondi); }

json record_in_corso(const std::string& inizio) {
    return {{"formato", formato_installazione}, {"stato", "in-corso"}, {"inizio", inizio}};
}

// The shell that runs the installer: VRK_BASH in dry-run mode (none when it names no program),
// else the application's own, else the system's.
std::optional<std::string> trova_bash() {
    if (auto prova = comune::variabile_di_prova_piena("VRK_BASH")) {
        if (processo::e_eseguibile(*prova)) return prova;
        return std::nullopt;
    }
    const auto risorse = comune::cartella_risorse();
    if (auto propria = comune::trova_git_bash(risorse ? std::optional<std::string_view>(*risorse) : std::nullopt))
        return propria;
    for (const char* sistema : {"/bin/bash", "/usr/bin/bash"})
        if (processo::e_eseguibile(sistema)) return std::string(sistema);
    return std::nullopt;
}

bool installazione_gia_in_corso(std::string_view cartella) {
    const auto record = leggi_installazione_whatsapp(cartella);
    const json* stato = record ? membro(*record, "stato") : nullptr;
    return stato && *stato == "in-corso" && installatore_in_corso(cartella);
}

}  // namespace

std::string ultima_riga_pulita(std::string_view t, std::string_view home) {
    const auto pezzi = testo::dividi(t, '\n');
    for (auto it = pezzi.rbegin(); it != pezzi.rend(); ++it) {
        const auto riga = testo::taglia(*it);
        if (riga.empty()) continue;
        return std::string(testo::primi_caratteri(comune::pulisci_testo(riga, home), massimo_messaggio));
    }
    return {};
}

void installa_whatsapp(std::string cartella, std::string home) {
    const auto bash = trova_bash();
    if (!bash) {
        const auto ora = adesso();
        scrivi_installazione_whatsapp(cartella, {{"formato", formato_installazione},
                                                 {"stato", "errore"},
                                                 {"inizio", ora},
                                                 {"fine", ora},
                                                 {"codice", -1},
                                                 {"messaggio", tr("Manca il Git Bash dell'app: reinstalla l'app.",
                                                                  "The app’s Git Bash is missing: reinstall the app.")}});
        return;
    }
    const std::string argomenti[] = {percorso_installatore(cartella), "--si"};
    const auto comando = comune::ambiente_script_kit(cartella, home, *bash, argomenti);
    const auto inizio = adesso();
    scrivi_installazione_whatsapp(cartella, record_in_corso(inizio));

    std::int32_t codice = -1;
    std::string uscita, errori;
    if (auto esito = comune::esegui_processo(comando, std::nullopt, secondi_installazione)) {
        codice = static_cast<std::int32_t>(esito->codice);
        uscita = std::move(esito->uscita);
        errori = std::move(esito->errori);
    } else if (esito.error().tipo == TipoErrore::TempoScaduto) {
        errori = tr("tempo scaduto", "timed out");
    } else {
        // An installer that could not start says why, rather than claiming a time-out.
        errori = esito.error().messaggio;
    }
    scrivi_installazione_whatsapp(cartella, {{"formato", formato_installazione},
                                             {"stato", codice == 0 ? "fatto" : "errore"},
                                             {"inizio", inizio},
                                             {"fine", adesso()},
                                             {"codice", codice},
                                             {"messaggio", ultima_riga_pulita(uscita + "\n" + errori, home)}});
}

Esito<json> whatsapp_installa(guscio::Applicazione& app, std::string cartella) {
    PROVA_ASSEGNA(qui, cartella_e_home(cartella));
    if (!script_whatsapp(qui.cartella)) return json{{"stato", "da-installare"}};
    if (!comune::strumenti_presenti()) return json{{"ok", false}, {"motivo", "strumenti-apple"}};
    const auto gia = [&] {
        return json{{"ok", true}, {"gia", true}, {"stato", valuta_stato_whatsapp(qui.cartella, qui.home, std::nullopt)}};
    };
    if (installazione_gia_in_corso(qui.cartella)) return gia();

    if (!chiedi(app, domanda_installa)) return json{{"ok", false}, {"annullato", true}};
    // Two confirmations at the same moment: the second finds the first one's thread.
    if (!in_installazione().blocca()->insert(qui.cartella).second) return gia();
    scrivi_installazione_whatsapp(qui.cartella, record_in_corso(adesso()));
    try {
        std::thread([cartella = qui.cartella, home = qui.home] {
            installa_whatsapp(cartella, home);
            in_installazione().blocca()->erase(cartella);
        }).detach();
    } catch (const std::system_error& e) {
        in_installazione().blocca()->erase(qui.cartella);
        scrivi_installazione_whatsapp(qui.cartella, {{"formato", formato_installazione},
                                                     {"stato", "errore"},
                                                     {"inizio", adesso()},
                                                     {"fine", adesso()},
                                                     {"codice", -1},
                                                     {"messaggio", e.what()}});
        return errore(TipoErrore::Sistema, e.what());
    }
    std::this_thread::sleep_for(800ms);
    return json{{"ok", true}, {"stato", valuta_stato_whatsapp(qui.cartella, qui.home, std::nullopt)}};
}

}  // namespace vrk::whatsapp
