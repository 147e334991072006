// The decision on one permission request of the chat's Claude Code: read-only tools never need
// the customer; while a stop switch is on nothing else runs; the chat never goes on the web and
// never sends anything outside; shell commands pass the guard rails and are then always asked;
// writes follow the write target rules.
#include "app/chat/regole/esame.hpp"
#include "app/chat/regole/interno.hpp"
#include "app/chat/regole/scrittura.hpp"

#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"
#include "piattaforma/unicode.hpp"

#include <algorithm>
#include <array>

namespace vrk::chat::regole {

namespace {

inline constexpr auto strumenti_sola_lettura = std::to_array<std::string_view>({
    "LS", "Read", "Glob", "Grep", "Task", "Skill", "Agent", "TodoWrite", "BashOutput", "NotebookRead", "SlashCommand", "ExitPlanMode",
});
static_assert(strumenti_sola_lettura.size() == 12);
inline constexpr auto strumenti_web = std::to_array<std::string_view>({"WebFetch", "WebSearch"});
inline constexpr auto strumenti_scrittura = std::to_array<std::string_view>({"Edit", "Write", "MultiEdit", "NotebookEdit"});

inline constexpr auto parole_invio = std::to_array<std::string_view>({"send", "reply", "forward", "respond_to_event"});
inline constexpr auto inizi_lettura = std::to_array<std::string_view>({"get_", "list_", "search_", "read_", "suggest_"});
inline constexpr auto nomi_lettura = std::to_array<std::string_view>({"create_draft", "update_draft"});

inline constexpr Testo nome_ferma_tutto{"«Ferma tutto»", "“Stop everything”"};
inline constexpr Testo nome_pausa_azioni{"«Pausa azioni»", "“Pause actions”"};
inline constexpr Testo modello_stop{"{} è acceso: dalla chat non scrivo, non mando e non spendo niente. Puoi leggere e fare domande. Lo riprendi dalla casa dell'app.", "{} is on: from the chat I don’t write, send or spend anything. You can read and ask questions. You turn it off from the app’s Home."};
inline constexpr Testo rifiuto_web{"Dalla chat dell'app Claude non va sul web.", "From the app’s chat, Claude doesn’t go on the web."};
inline constexpr Testo rifiuto_higgsfield{"Questo strumento di Higgsfield non si usa da qui (pubblica, cancella, tocca l'account o esegue codice).", "This Higgsfield tool isn’t used from here (it publishes, deletes, touches the account or runs code)."};
inline constexpr Testo titolo_crediti{"Claude vuole creare un contenuto con Higgsfield: usa i tuoi crediti", "Claude wants to create content with Higgsfield: it uses your credits"};
inline constexpr Testo spiegazione_crediti{"Dì di sì solo se hai approvato questo contenuto e il suo costo. Il tetto del mese vale comunque.", "Say yes only if you approved this piece of content and its cost. Your monthly cap applies anyway."};
inline constexpr Testo titolo_mcp{"Claude vuole usare «{}»", "Claude wants to use “{}”"};
inline constexpr Testo comando_vuoto{"Comando vuoto.", "Empty command."};
inline constexpr Testo titolo_comando{"Claude vuole eseguire un comando sul tuo Mac", "Claude wants to run a command on your Mac"};
inline constexpr Testo ingresso_non_oggetto{"La richiesta di Claude non ha la forma di sempre (un oggetto con i suoi campi): dalla chat non si fa.", "Claude’s request doesn’t have its usual form (an object with its fields): it isn’t done from the chat."};
inline constexpr Testo titolo_strumento{"Claude vuole usare lo strumento «{}»", "Claude wants to use the “{}” tool"};

constexpr std::size_t massimo_ingresso = 600;
constexpr std::size_t massimo_descrizione = 200;
constexpr std::size_t massimo_comando = 3000;
constexpr std::size_t massimo_nome_strumento = 60;
constexpr std::size_t massimo_nome_mcp = 80;

bool tra(std::string_view nome, std::span<const std::string_view> elenco) {
    return std::find(elenco.begin(), elenco.end(), nome) != elenco.end();
}

// The part of an MCP name after its last "__" (the whole name without one).
std::string_view ultima_parte(std::string_view nome) {
    const auto ultimo = nome.rfind("__");
    return ultimo == std::string_view::npos ? nome : nome.substr(ultimo + 2);
}

std::string primi(std::string_view testo, std::size_t n) { return std::string(testo::primi_caratteri(testo, n)); }

std::string dettaglio_higgsfield(const json& ingresso) {
    const auto params = ingresso.is_object() ? ingresso.find("params") : ingresso.end();
    const json& fonte = ingresso.is_object() && params != ingresso.end() && params->is_object() ? *params : ingresso;
    const auto modello = campo_o_vuoto(fonte, "model");
    const auto prompt = campo_o_vuoto(fonte, "prompt");
    if (prompt.empty()) return primi(json_compatto(ingresso), massimo_ingresso);
    if (modello.empty()) return primi(prompt, massimo_ingresso);
    return primi(std::string(prompt) + "\n(" + std::string(modello) + ")", massimo_ingresso);
}

DecisionePermesso decidi_higgsfield(std::string_view strumento, const json& ingresso) {
    switch (classe_higgsfield(strumento)) {
    case ClasseHiggsfield::Vietato: return Rifiuta{std::string(rifiuto_higgsfield())};
    case ClasseHiggsfield::Libero: return Consenti{};
    case ClasseHiggsfield::Crediti: break;
    }
    return Chiedi{std::string(titolo_crediti()), std::string(spiegazione_crediti()), dettaglio_higgsfield(ingresso), true};
}

DecisionePermesso decidi_mcp(std::string_view strumento, const json& ingresso) {
    if (e_strumento_higgsfield(strumento)) return decidi_higgsfield(strumento, ingresso);
    if (e_strumento_invio(strumento)) return Rifiuta{rifiuto("esterno")};
    if (e_strumento_lettura(strumento)) return Consenti{};
    return Chiedi{riempi(titolo_mcp(), nome_mostrato_mcp(strumento)), "", primi(json_compatto(ingresso), massimo_ingresso)};
}

DecisionePermesso decidi_comando(const json& ingresso, const Luoghi& luoghi) {
    const auto comando = testo::taglia(campo_o_vuoto(ingresso, "command"));
    if (comando.empty()) return Rifiuta{std::string(comando_vuoto())};
    auto esame = esamina_comando(comando, &luoghi);
    if (esame.rifiuto) return Rifiuta{std::move(*esame.rifiuto)};
    // What the customer must know before saying yes comes after Claude's own description.
    auto spiegazione = testo_senza_controlli(campo_o_vuoto(ingresso, "description"), massimo_descrizione);
    for (const auto& avviso : esame.avvisi) spiegazione += (spiegazione.empty() ? "" : " ") + avviso;
    return Chiedi{std::string(titolo_comando()), std::move(spiegazione), primi(comando, massimo_comando), esame.sempre};
}

}  // namespace

bool e_strumento_sola_lettura(std::string_view strumento) noexcept { return tra(strumento, strumenti_sola_lettura); }

bool e_strumento_invio(std::string_view strumento) {
    const auto parte = unicode::minuscolo_completo(ultima_parte(strumento));
    return std::any_of(parole_invio.begin(), parole_invio.end(), [&](std::string_view parola) {
        if (parte.starts_with(parola)) return true;
        for (auto at = parte.find(parola, 1); at != std::string::npos; at = parte.find(parola, at + 1))
            if (parte[at - 1] == '_') return true;
        return false;
    });
}

bool e_strumento_lettura(std::string_view strumento) noexcept {
    const auto parte = ultima_parte(strumento);
    if (tra(parte, nomi_lettura)) return true;
    return std::any_of(inizi_lettura.begin(), inizi_lettura.end(),
                       [&](std::string_view inizio) { return parte.starts_with(inizio); });
}

std::string nome_mostrato_mcp(std::string_view strumento) {
    while (strumento.starts_with("mcp__")) strumento.remove_prefix(5);
    auto nome = testo::sostituisci_tutto(strumento, "__", ": ");
    std::replace(nome.begin(), nome.end(), '_', ' ');
    return primi(nome, massimo_nome_mcp);
}

bool e_strumento_higgsfield(std::string_view strumento) {
    // The customer may register the media service under any server name (Higgsfield,
    // higgsfield-media, ...): any MCP tool that names it is judged by its classes alone.
    if (!strumento.starts_with("mcp__")) return false;
    return unicode::minuscolo_completo(strumento).find("iggsfield") != std::string::npos;
}

std::string testo_senza_controlli(std::string_view t, std::size_t n) {
    std::string uscita;
    std::size_t tenuti = 0;
    for (std::size_t pos = 0; pos < t.size() && tenuti < n;) {
        const std::size_t inizio = pos;
        const auto c = testo::leggi_carattere(t, pos);
        if (c && (*c < 0x20 || (*c >= 0x7F && *c <= 0x9F))) continue;
        uscita.append(t.substr(inizio, pos - inizio));
        ++tenuti;
    }
    return uscita;
}

std::string frase_stop(std::string_view stato) {
    return riempi(modello_stop(), stato == stop_tutto ? nome_ferma_tutto() : nome_pausa_azioni());
}

DecisionePermesso decidi_permesso(std::string_view strumento, const json& ingresso, std::string_view cartella,
                                  std::string_view home, std::string_view stop) {
    // Every tool of Claude Code takes an object; anything else cannot be judged by its fields,
    // and a path hidden in a bare text would pass every rule unseen.
    if (!ingresso.is_object()) return Rifiuta{std::string(ingresso_non_oggetto())};
    const auto luoghi = luoghi_locali(cartella, home);
    // Reads need nobody, stop switch or not; only keys and reserved folders outside the work
    // folder stay closed to them.
    if (e_strumento_sola_lettura(strumento)) {
        if (auto rifiutata = rifiuto_lettura(strumento, ingresso, luoghi)) return *std::move(rifiutata);
        return Consenti{};
    }
    if (!stop.empty()) return Rifiuta{frase_stop(stop)};
    if (tra(strumento, strumenti_web)) return Rifiuta{std::string(rifiuto_web())};
    if (strumento.starts_with("mcp__")) return decidi_mcp(strumento, ingresso);
    if (tra(strumento, strumenti_scrittura)) return decidi_scrittura(strumento, ingresso, luoghi);
    if (strumento == "Bash") return decidi_comando(ingresso, luoghi);
    return Chiedi{riempi(titolo_strumento(), primi(strumento, massimo_nome_strumento)), "",
                  primi(json_compatto(ingresso), massimo_ingresso)};
}

}  // namespace vrk::chat::regole
