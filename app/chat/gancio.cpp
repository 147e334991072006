// The application's hook program for every Claude Code run that carries the chat's rules: where it
// is, whether it answers, and the settings text that hands it to Claude Code.
#include "app/chat/chat.hpp"
#include "app/chat/regole/regole.hpp"

#include "app/comune/file.hpp"
#include "app/comune/log.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/privato.hpp"
#include "piattaforma/processo.hpp"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>

namespace vrk::chat {

namespace {

constexpr auto attesa_prova = std::chrono::seconds(3);

struct Provato {
    std::string percorso;
    std::uint64_t dimensione = 0;
    std::int64_t modifica_ns = 0;
    std::uint64_t inode = 0;
    bool operator==(const Provato&) const = default;
};
std::mutex g_provato_mutex;
std::optional<Provato> g_provato;  // guarded by g_provato_mutex: the last program that answered

std::optional<Provato> firma(const std::string& percorso) {
    const auto info = disco::stato(percorso);
    if (!info) return std::nullopt;
    return Provato{percorso, info->dimensione, info->modifica_ns, comune::identita_file(percorso)};
}

json in_json(const Provato& p) {
    return {{"percorso", p.percorso}, {"dimensione", p.dimensione}, {"modifica_ns", p.modifica_ns}, {"inode", p.inode}};
}

// The program that answered last is noted in the support folder too: every headless command is a
// process of its own, and the probe is a process start.
std::string file_provato(std::string_view home) {
    return percorsi::unisci_percorso(comune::cartella_supporto(home), {"giudice-provato.json"});
}

std::optional<std::string> percorso_gancio() {
    if (auto prova = comune::variabile_di_prova_piena("VRK_GIUDICE")) return prova;
    const auto cartella = comune::cartella_eseguibile();
    if (!cartella) return std::nullopt;
    return percorsi::unisci_percorso(*cartella, {comune::gancio_incorporato});
}

// The program refuses a web fetch in this folder, as every hook of the chat must.
bool risponde(const std::string& programma, std::string_view cartella, std::string_view home) {
    const processo::DescrizioneComando comando{
        .programma = programma,
        .argomenti = regole::argomenti_gancio({std::string(cartella), std::string(home), inglese()}),
        .console = processo::Console::Nascosta,
    };
    const auto richiesta = regole::richiesta_prova_gancio();
    const auto uscita = processo::esegui(comando, {.ingresso = richiesta, .limite = attesa_prova});
    return uscita && uscita->codice == 0 && regole::e_rifiuto_gancio(uscita->uscita);
}

}  // namespace

std::optional<std::string> gancio_pronto(std::string_view cartella, std::string_view home) {
    const auto programma = percorso_gancio();
    if (!programma) return std::nullopt;
    const auto adesso = firma(*programma);
    if (!adesso || !processo::e_eseguibile(*programma)) return std::nullopt;
    {
        std::lock_guard blocco(g_provato_mutex);
        if (g_provato == adesso) return programma;
    }
    const auto file = file_provato(home);
    if (comune::leggi_json(file) != in_json(*adesso)) {
        if (!risponde(*programma, cartella, home)) {
            std::fprintf(stderr, "Velandrino VRK77: the hook program %s did not answer its probe\n", programma->c_str());
            return std::nullopt;
        }
        if (privato::crea_cartella_privata(comune::cartella_supporto(home)))
            (void)privato::scrivi_file_privato(file, testo_json(in_json(*adesso)));
    }
    std::lock_guard blocco(g_provato_mutex);
    g_provato = adesso;
    return programma;
}

std::string impostazioni_con_regole(const std::optional<std::string>& gancio, std::string_view cartella, std::string_view home) {
    auto impostazioni = regole::regole_settings_chat();
    if (!gancio) return impostazioni;
    const auto comando = regole::comando_gancio(*gancio, {std::string(cartella), std::string(home), inglese()});
    return regole::impostazioni_con_gancio(impostazioni, comando);
}

std::string avviso_senza_gancio() {
    return std::string(tr("Il controllo di sicurezza dell'app non risponde: finché non torna, la modalità automatica è spenta e "
                          "Claude ti chiede il permesso prima di agire. Reinstallare l'app lo rimette a posto.",
                          "The app’s safety check isn’t answering: until it’s back, automatic mode is off and Claude asks your "
                          "permission before acting. Reinstalling the app fixes it."));
}

}  // namespace vrk::chat
