// The welcome path: the plan that the Kit's welcome module keeps, aligned with the connections
// that the customer linked, and the welcome panel's command, which runs the module and relays its
// report. The application never writes the plan itself; the module changes one step at a time.
#include "app/pannello/interno.hpp"
#include "app/pannello/pannello.hpp"

#include "app/chat/chat.hpp"
#include "app/comune/file.hpp"
#include "app/comune/log.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"

#include <array>

namespace vrk::pannello::interno {

namespace {

struct Connettore {
    std::string_view chiave;     // in the connections file
    std::string_view connettore; // Claude's connector
    std::string_view passo;      // the plan's step
};
constexpr auto connettori = std::to_array<Connettore>({
    {"gmail", "gmail", "posta-1"},
    {"calendario", "calendar", "calendario-1"},
});

constexpr std::string_view inizio_versione = "const VERSIONE = '";
constexpr std::uint64_t secondi_passo = 30;
constexpr std::size_t massimo_piano = 1 << 20;
constexpr std::size_t massimi_argomenti = 6;
constexpr std::size_t massimo_argomento = 600;

constexpr auto comandi_benvenuto = std::to_array<std::string_view>(
    {"dati", "stato", "salta", "risposta", "primo-messaggio", "chiudi-intervista", "conferma-pannello"});

std::string testo_di(const json& oggetto, std::string_view chiave) {
    const json* valore = membro(oggetto, chiave);
    return valore && valore->is_string() ? valore->get<std::string>() : std::string();
}

// Every step id of the plan, in order, with its state.
template <class Scelta>
std::vector<std::string> passi_del_piano(const json& piano, Scelta scelta) {
    std::vector<std::string> ids;
    const json* passi = membro(piano, "passi");
    if (!passi || !passi->is_array()) return ids;
    for (const json& passo : *passi) {
        const json* id = membro(passo, "id");
        if (!id || !id->is_string()) continue;
        if (scelta(id->get_ref<const std::string&>(), testo_di(passo, "stato"))) ids.push_back(id->get<std::string>());
    }
    return ids;
}

bool esiste_non_cartella(const std::string& percorso) {
    const auto info = disco::stato(percorso);
    return info && info->tipo != disco::Tipo::Cartella;
}

bool carattere_di_controllo(std::string_view testo) {
    for (std::size_t pos = 0; pos < testo.size();) {
        const auto c = testo::leggi_carattere(testo, pos);
        if (!c) return true;
        if (*c < 32 || (*c >= 127 && *c <= 159)) return true;
    }
    return false;
}

}  // namespace

std::optional<comune::VersioneModulo> versione_modulo(std::string_view testo) {
    const auto inizio = testo.find(inizio_versione);
    if (inizio == std::string_view::npos) return std::nullopt;
    auto valore = testo.substr(inizio + inizio_versione.size());
    valore = valore.substr(0, valore.find('\''));
    const auto parti = testo::dividi(valore, '.');
    if (parti.size() != 3) return std::nullopt;
    const auto maggiore = numero_u32(parti[0]);
    const auto minore = numero_u32(parti[1]);
    const auto correzione = numero_u32(parti[2]);
    if (!maggiore || !minore || !correzione) return std::nullopt;
    return comune::VersioneModulo{*maggiore, *minore, *correzione};
}

Copia copia_preferita(std::optional<comune::VersioneModulo> app, std::optional<comune::VersioneModulo> kit) {
    if (app && (!kit || *app > *kit)) return Copia::App;
    return Copia::Kit;
}

bool collegamento_attivo(const json& voce) {
    if (testo_di(voce, "stato") != "collegato") return false;
    const auto lettura = testo_di(voce, "lettura");
    if (lettura == "ok") return true;
    if (lettura != "non-disponibile") return false;
    const json* strumenti = membro(voce, "strumenti");
    return !(strumenti && strumenti->is_number_integer() && strumenti->get<std::int64_t>() == 0);
}

bool collegamento_rotto(const json& voce) {
    const auto stato = testo_di(voce, "stato");
    return (stato == "errore" || stato == "da-collegare") && !testo_di(voce, "server").empty();
}

std::vector<std::string> passi_collegati(const json& collegamenti) {
    std::vector<std::string> passi;
    for (const auto& voce : connettori)
        if (const json* stato = membro(collegamenti, voce.chiave); stato && collegamento_attivo(*stato))
            passi.emplace_back(voce.passo);
    return passi;
}

std::vector<std::string> passi_da_segnare(const json& piano, std::span<const std::string> collegati) {
    return passi_del_piano(piano, [&](const std::string& id, const std::string& stato) {
        return stato != "fatto" && stato != "saltato" && std::ranges::find(collegati, id) != collegati.end();
    });
}

std::vector<std::string> passi_da_ricollegare(const json& piano, const json& collegamenti) {
    std::vector<std::string_view> rotti;
    for (const auto& voce : connettori)
        if (const json* stato = membro(collegamenti, voce.chiave); stato && collegamento_rotto(*stato))
            rotti.push_back(voce.passo);
    return passi_del_piano(piano, [&](const std::string& id, const std::string& stato) {
        return stato == "fatto" && std::ranges::find(rotti, id) != rotti.end();
    });
}

json leggi_piano(std::string_view cartella) {
    auto piano = comune::leggi_json_piccolo(percorsi::unisci_percorso(cartella, {".vrk", "benvenuto", "piano.json"}),
                                            massimo_piano);
    return piano && piano->is_object() ? std::move(*piano) : json::object();
}

Esito<std::string> modulo_benvenuto(std::string_view cartella) {
    if (auto prova = comune::variabile_di_prova_piena("VRK_BENVENUTO")) return std::move(*prova);
    const auto kit = percorsi::unisci_percorso(cartella, {"moduli", "benvenuto", "benvenuto.mjs"});
    const auto testo_kit = comune::leggi_testo(kit).value_or("");
    // A Kit copy older than the first message has not the commands the panel sends.
    const bool kit_adatto = testo_kit.find("'primo-messaggio'") != std::string::npos;
    const auto app = comune::percorso_risorsa(modulo_benvenuto_app);
    const bool app_adatta = app && esiste_non_cartella(*app);
    if (app_adatta && kit_adatto) {
        const auto testo_app = comune::leggi_testo(*app).value_or("");
        return copia_preferita(versione_modulo(testo_app), versione_modulo(testo_kit)) == Copia::App ? *app : kit;
    }
    if (app_adatta) return *app;
    if (kit_adatto) return kit;
    return errore(TipoErrore::Argomenti,
                  std::string(tr("modulo benvenuto non trovato nell'app", "welcome module not found in the app")));
}

bool applica_allineamento(const std::string& modulo, std::string_view cartella, std::string_view home) {
    const json collegamenti = leggi_collegamenti(home);
    const json piano = leggi_piano(cartella);
    const auto da_segnare = passi_da_segnare(piano, passi_collegati(collegamenti));
    const auto da_ricollegare = passi_da_ricollegare(piano, collegamenti);
    if (da_segnare.empty() && da_ricollegare.empty()) return false;
    const auto node = comune::scegli_node(home);
    if (!node) return false;

    bool cambiato = false;
    const auto esegui = [&](const std::string& passo, std::string_view stato, std::string_view nota) {
        const std::string argomenti[] = {"passo", passo, std::string(stato), "--nota", std::string(nota)};
        const auto comando = comando_modulo(node->percorso, modulo, argomenti, cartella, home, std::nullopt);
        const auto uscita = comune::esegui_processo(comando, std::nullopt, secondi_passo);
        if (uscita && uscita->codice == 0) cambiato = true;
    };
    for (const auto& passo : da_segnare) esegui(passo, "fatto", "collegato sul tuo account Claude");
    for (const auto& passo : da_ricollegare) esegui(passo, "da-fare", "da ricollegare: Claude non lo vede collegato");
    return cambiato;
}

bool argomenti_benvenuto_validi(std::span<const std::string> argomenti) {
    if (argomenti.empty() || argomenti.size() > massimi_argomenti) return false;
    if (std::ranges::find(comandi_benvenuto, argomenti.front()) == comandi_benvenuto.end()) return false;
    for (std::size_t i = 1; i < argomenti.size(); ++i) {
        const auto& argomento = argomenti[i];
        if (argomento.size() > massimo_argomento || carattere_di_controllo(argomento)) return false;
        if (!argomento.starts_with("--")) continue;
        if (argomento == "--senza-claude") continue;
        if (argomento != "--nome" || i + 1 == argomenti.size()) return false;
        // The name that follows is a value, never an option; it is checked as text all the same.
        ++i;
        if (argomenti[i].size() > massimo_argomento || carattere_di_controllo(argomenti[i])) return false;
    }
    return true;
}

}  // namespace vrk::pannello::interno

namespace vrk::pannello {

using namespace interno;

namespace {

constexpr std::uint64_t secondi_benvenuto = 240;
constexpr std::size_t massimo_ingresso = 4000;
constexpr std::string_view claude_assente = "/dev/null/claude-non-installato";

Esito<json> esegui_benvenuto(const std::string& node, const std::string& modulo, std::string_view cartella,
                             std::string_view home, std::span<const std::string> argomenti,
                             const std::optional<std::string>& testo) {
    const auto claude = comune::trova_claude(home);
    auto comando = comando_modulo(node, modulo, argomenti, cartella, home, claude);
    comando.imposta.emplace_back("CLAUDE_BIN", claude.value_or(std::string(claude_assente)));
    comando.imposta.emplace_back("VRK_IMPOSTAZIONI_CLAUDE", chat::impostazioni_con_regole(chat::gancio_pronto(cartella, home), cartella, home));
    // Without an answer the module still gets an input that ends at once.
    const std::string_view ingresso = testo ? testo::primi_caratteri(*testo, massimo_ingresso) : std::string_view();
    PROVA_ASSEGNA(uscita, comune::esegui_processo(comando, ingresso, secondi_benvenuto));
    if (auto rapporto = comune::leggi_json_uscita(uscita.uscita)) return std::move(*rapporto);
    const auto righe = testo::righe(uscita.errori);
    const std::string messaggio = std::string(tr("Il pannello non ha risposto bene. ", "The panel didn’t answer properly. ")) +
                                  std::string(righe.empty() ? std::string_view() : righe.back());
    return errore(TipoErrore::Formato, std::string(testo::taglia(messaggio)));
}

}  // namespace

bool piano_allinea(std::string_view cartella) {
    const auto home = percorsi::cartella_home();
    const json collegamenti = leggi_collegamenti(home);
    const json piano = leggi_piano(cartella);
    // The connection commands call this at every refresh: the module is looked for, and Node
    // started, only when a step must change.
    if (passi_da_segnare(piano, passi_collegati(collegamenti)).empty() && passi_da_ricollegare(piano, collegamenti).empty())
        return false;
    const auto modulo = modulo_benvenuto(cartella);
    if (!modulo) return false;
    return applica_allineamento(*modulo, cartella, home);
}

Esito<json> benvenuto(std::string cartella, std::vector<std::string> argomenti, std::optional<std::string> testo) {
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(accettata, cartella_accettata(cartella));
    if (!comune::e_cartella_esistente(accettata))
        return errore(TipoErrore::Argomenti, std::string(tr("La cartella non esiste ancora.", "The folder doesn’t exist yet.")));
    if (!argomenti_benvenuto_validi(argomenti))
        return errore(TipoErrore::Argomenti, std::string(tr("Comando del pannello non permesso.", "Panel command not allowed.")));
    const auto node = comune::scegli_node(home);
    if (!node) return std::unexpected(node_mancante());
    PROVA_ASSEGNA(modulo, modulo_benvenuto(accettata));

    (void)applica_allineamento(modulo, accettata, home);
    PROVA_ASSEGNA(rapporto, esegui_benvenuto(node->percorso, modulo, accettata, home, argomenti, testo));
    if (argomenti.front() == "conferma-pannello" && applica_allineamento(modulo, accettata, home)) {
        // The confirmation may have closed steps: the plan the page draws is read again.
        const std::string dati[] = {"dati"};
        if (const auto nuovi = esegui_benvenuto(node->percorso, modulo, accettata, home, dati, std::nullopt))
            if (const json* piano = membro(*nuovi, "dati"); piano && piano->is_object() && rapporto.is_object())
                rapporto["dati"] = *piano;
    }
    return rapporto;
}

}  // namespace vrk::pannello
