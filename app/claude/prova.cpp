#include "app/claude/claude.hpp"

#include "app/chat/regole/regole.hpp"
#include "app/claude/interno.hpp"
#include "app/comune/ambiente_figli.hpp"
#include "app/comune/processo.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/testo.hpp"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>

namespace vrk::claude {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint64_t secondi_prova = 25;
constexpr auto memoria_valida = 600s;
constexpr std::string_view dove_prova = "prova di Claude";

struct Ricordo {
    std::string home;
    std::chrono::steady_clock::time_point quando;
};

// The last good test, for the environment report that is refreshed often. Never a failure.
std::mutex g_mutex_ricordo;
std::optional<Ricordo> g_ricordo;
std::atomic<unsigned> g_prove{0};

void ricorda(std::string_view home, const EsitoProva& prova) {
    std::lock_guard blocco(g_mutex_ricordo);
    if (prova.esito == "ok")
        g_ricordo = Ricordo{std::string(home), std::chrono::steady_clock::now()};
    else
        g_ricordo.reset();
}

std::optional<long long> stato_http(const json& risposta) {
    const json* stato = membro(risposta, "api_error_status");
    if (!stato || !stato->is_number()) return std::nullopt;
    if (stato->is_number_unsigned()) return static_cast<long long>(stato->get<std::uint64_t>());
    if (stato->is_number_integer()) {
        const auto valore = stato->get<long long>();
        if (valore >= 0) return valore;
        return std::nullopt;
    }
    const double valore = stato->get<double>();
    if (valore >= 0 && valore < 1e15 && std::floor(valore) == valore) return static_cast<long long>(valore);
    return std::nullopt;
}

std::string_view ultima_riga(std::string_view t) {
    t = chat::regole::togli_fine_riga(t);
    const auto taglio = t.rfind('\n');
    return taglio == std::string_view::npos ? t : t.substr(taglio + 1);
}

// What the child printed, judged; a failure also goes to the last-error file.
EsitoProva giudica(std::string_view home, const comune::UscitaProcesso& uscita) {
    const auto risposta = comune::leggi_json_uscita(uscita.uscita);
    std::string risultato;
    std::optional<bool> in_errore;
    if (risposta) {
        if (const json* r = membro(*risposta, "result"); r && r->is_string()) risultato = r->get<std::string>();
        if (const json* e = membro(*risposta, "is_error"); e && e->is_boolean()) in_errore = e->get<bool>();
    }
    bool fallita = in_errore ? *in_errore : uscita.codice != 0;
    if (!fallita) fallita = !risposta || testo::taglia(risultato).empty();
    if (!fallita) return esito_prova("ok");

    const auto classe = chat::regole::classifica_errore_claude(
        risultato + " " + uscita.uscita + " " + uscita.errori, risposta ? stato_http(*risposta) : std::nullopt);
    std::string dettaglio(testo::primi_caratteri(uscita.uscita, 400));
    dettaglio += ' ';
    dettaglio += ultima_riga(uscita.errori);
    chat::regole::salva_ultimo_errore(home, dove_prova, classe, dettaglio);
    return esito_prova(classe);
}

EsitoProva esegui_prova(std::string_view home) {
    const auto claude = comune::trova_claude(home);
    if (!claude) return esito_prova("assente");

    std::error_code ec;
    const auto temporanea = fs::temp_directory_path(ec);
    const std::string cartella = percorsi::testo_fs(
        temporanea / ("velandrino-prova-" + std::to_string(::getpid()) + "-" + std::to_string(g_prove.fetch_add(1))));
    // A private folder of its own: making it refuses one that somebody else put there first.
    if (ec || !interno::crea_cartella_nuova(cartella)) return esito_prova("errore");

    processo::DescrizioneComando comando{
        .programma = *claude,
        .argomenti = {"-p", "--model", "haiku", "--output-format", "json", "--tools", "", "--no-session-persistence",
                      "--strict-mcp-config", "--disable-slash-commands", "--setting-sources", "project,local",
                      "--system-prompt", "Rispondi solo con la parola: ok"},
        .cartella_lavoro = cartella,
    };
    comune::ambiente_claude_code(comando, home, *claude);
    auto uscita = comune::esegui_processo(comando, "Prova", secondi_prova);
    fs::remove_all(percorsi::percorso_fs(cartella), ec);
    if (!uscita) return esito_prova(uscita.error().tipo == TipoErrore::TempoScaduto ? "tempo" : "errore");
    return giudica(home, *uscita);
}

}  // namespace

json in_json(const EsitoProva& prova) { return {{"esito", prova.esito}, {"messaggio", prova.messaggio}}; }

EsitoProva esito_prova(std::string_view classe) {
    if (classe == "ok") return {"ok", ""};
    return {std::string(classe), std::string(chat::regole::testo_errore_claude(classe))};
}

EsitoProva prova_claude_esegui(std::string_view home) {
    {
        std::lock_guard blocco(g_mutex_ricordo);
        if (g_ricordo && g_ricordo->home == home && std::chrono::steady_clock::now() - g_ricordo->quando < memoria_valida)
            return esito_prova("ok");
    }
    // The lock is not held while Claude Code runs: two tests may run at once, each in its folder.
    auto prova = esegui_prova(home);
    ricorda(home, prova);
    return prova;
}

void dimentica_prova_claude() {
    std::lock_guard blocco(g_mutex_ricordo);
    g_ricordo.reset();
}

Esito<json> claude_prova() {
    dimentica_prova_claude();
    return in_json(prova_claude_esegui(percorsi::cartella_home()));
}

}  // namespace vrk::claude
