// The read tests: a connector that Claude Code calls connected may still read nothing, so after
// every status check each connected connector is asked for one harmless read, and the account's
// address is taken from what it read.
#include "app/connessioni/connettori.hpp"

#include "app/comune/programmi.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/tempo.hpp"
#include "piattaforma/testo.hpp"
#include "piattaforma/unicode.hpp"

#include <algorithm>

namespace vrk::connessioni::interno {

namespace {

constexpr std::size_t massimo_email = 120;
constexpr std::string_view vietati_email = "<>\"',;:()[]";

// What one read test concluded; `account` only with a conclusive reading.
struct EsitoLettura {
    std::string_view lettura;  // "ok", "non-disponibile", "errore", "da-fare"
    std::optional<std::string> account;
};

bool contiene(std::string_view testo, std::string_view parte) { return testo.find(parte) != std::string_view::npos; }

const std::string* testo_di(const json& oggetto, std::string_view chiave) {
    const json* valore = membro(oggetto, chiave);
    return valore && valore->is_string() ? &valore->get_ref<const std::string&>() : nullptr;
}

// The read requests of a connector, in order.
std::vector<json> richieste_lettura(std::string_view chiave, std::string_view server) {
    if (chiave == "gmail") return {richiesta_mcp_call(server, "search_threads", {{"query", "in:sent"}, {"pageSize", 1}})};
    return {richiesta_mcp_call(server, "list_events", {{"pageSize", 1}}),
            richiesta_mcp_call(server, "list_calendars", json::object())};
}

// A server that is still connecting answers "not connected"; it is asked again meanwhile.
bool non_ancora_collegato(const json& risposta) {
    const std::string* e = testo_di(risposta, "errore");
    return e && contiene(*e, "not connected");
}

EsitoLettura lettura_di_prova(std::string_view chiave, const std::string& elenco) {
    const auto valore = valore_di_prova(elenco, chiave);
    if (!valore) return {"ok", std::nullopt};
    if (*valore == "errore") return {"errore", std::nullopt};
    if (*valore == "niente") return {"da-fare", std::nullopt};
    if (*valore == "non-disponibile") return {"non-disponibile", std::nullopt};
    // The address as the test wrote it: no reading of an address is involved here.
    if (sembra_email(*valore)) return {"ok", *valore};
    return {"ok", std::nullopt};
}

EsitoLettura lettura_con_claude(std::string_view cartella, std::string_view chiave, std::string_view server) {
    const auto richieste = richieste_lettura(chiave, server);
    const auto risposte = chiama_claude_una_volta(cartella, richieste, secondi_lettura, non_ancora_collegato);
    if (!risposte) return {"da-fare", std::nullopt};
    const auto risultato = leggi_risultato_strumento_mcp((*risposte)[0]);
    if (!risultato) return {lettura_da_fallimento(risultato.error().dettaglio), std::nullopt};
    if (chiave == "gmail") return {"ok", email_dai_messaggi(risultato->value("threads", json()))};
    const json calendari = risposte->size() > 1 ? leggi_risultato_strumento_mcp((*risposte)[1]).value_or(json::object())
                                                : json::object();
    return {"ok", email_dai_calendari(*risultato, calendari)};
}

void registra(json& voce, const EsitoLettura& esito) {
    voce["lettura"] = esito.lettura;
    // An inconclusive read changes nothing else: the next check tries again.
    if (esito.lettura == "da-fare") return;
    voce["account"] = esito.account ? json(*esito.account) : json(nullptr);
    voce["letto_quando"] = tempo::adesso_locale(tempo::Formato::ConFuso);
    if (esito.lettura == "errore") voce["stato"] = "errore";
}

// An earlier conclusive reading of the same server, copied over; false when there is none.
bool riusa(json& voce, const json& precedente, std::string_view chiave, std::string_view server) {
    if (!precedente.is_object() || precedente.empty()) return false;
    const json* vecchia = membro(precedente, chiave);
    if (!vecchia) return false;
    const std::string* vecchio_server = testo_di(*vecchia, "server");
    const std::string* lettura = testo_di(*vecchia, "lettura");
    if (!vecchio_server || *vecchio_server != server || !lettura || (*lettura != "ok" && *lettura != "non-disponibile"))
        return false;
    for (std::string_view campo : {"lettura", "account", "letto_quando"}) {
        const json* valore = membro(*vecchia, campo);
        voce[std::string(campo)] = valore ? *valore : json(nullptr);
    }
    return true;
}

// A calendar's id as an account, unless it is one of Google Calendar's own addresses.
std::optional<std::string> indirizzo_calendario(const json& calendario) {
    const std::string* id = testo_di(calendario, "id");
    if (!id) return std::nullopt;
    auto indirizzo = estrai_email(*id);
    if (!indirizzo || indirizzo->ends_with(dominio_calendari)) return std::nullopt;
    return indirizzo;
}

}  // namespace

bool sembra_email(std::string_view testo) {
    testo = testo::taglia(testo);
    if (testo.size() > massimo_email) return false;
    const auto chiocciola = testo.find('@');
    if (chiocciola == std::string_view::npos || chiocciola == 0) return false;
    const auto dominio = testo.substr(chiocciola + 1);
    if (!contiene(dominio, ".") || contiene(dominio, "@") || dominio.starts_with('.') || testo.ends_with('.')) return false;
    for (std::size_t pos = 0; pos < testo.size();) {
        const auto c = testo::leggi_carattere(testo, pos);
        if (!c) continue;
        if (testo::e_spazio(*c) || (*c < 0x80 && vietati_email.find(static_cast<char>(*c)) != std::string_view::npos))
            return false;
    }
    return true;
}

std::optional<std::string> estrai_email(std::string_view testo) {
    testo = testo::taglia(testo);
    std::string_view candidato = testo;
    const auto apre = testo.rfind('<');
    const auto chiude = testo.rfind('>');
    if (apre != std::string_view::npos && chiude != std::string_view::npos && chiude > apre)
        candidato = testo.substr(apre + 1, chiude - apre - 1);
    if (!sembra_email(candidato)) return std::nullopt;
    return unicode::minuscolo(testo::taglia(candidato));
}

std::optional<std::string> email_dai_messaggi(const json& conversazioni) {
    if (!conversazioni.is_array()) return std::nullopt;
    for (const json& conversazione : conversazioni) {
        const json* messaggi = membro(conversazione, "messages");
        if (!messaggi || !messaggi->is_array()) continue;
        for (const json& messaggio : *messaggi) {
            // The sender decides when it is a text, even one without an address.
            const std::string* mittente = testo_di(messaggio, "sender");
            if (!mittente) mittente = testo_di(messaggio, "from");
            if (!mittente) continue;
            if (auto indirizzo = estrai_email(*mittente)) return indirizzo;
        }
    }
    return std::nullopt;
}

std::optional<std::string> email_dai_calendari(const json& eventi, const json& calendari) {
    const std::string* sommario = testo_di(eventi, "summary");
    const std::string titolo = sommario ? *sommario : std::string();
    if (auto indirizzo = estrai_email(titolo)) return indirizzo;

    const json* elenco = membro(calendari, "calendars");
    if (!elenco || !elenco->is_array()) elenco = membro(calendari, "items");
    if (!elenco || !elenco->is_array()) return std::nullopt;

    const auto primario = std::find_if(elenco->begin(), elenco->end(), [](const json& c) {
        const json* p = membro(c, "primary");
        return p && *p == true;
    });
    if (primario != elenco->end())
        if (auto indirizzo = indirizzo_calendario(*primario)) return indirizzo;

    const json* descrizione = membro(eventi, "description");
    std::vector<std::pair<const json*, std::string>> candidati;
    for (const json& calendario : *elenco)
        if (auto indirizzo = indirizzo_calendario(calendario)) candidati.emplace_back(&calendario, std::move(*indirizzo));
    for (const auto& [calendario, indirizzo] : candidati) {
        const std::string* nome = testo_di(*calendario, "summary");
        if (!nome || *nome != titolo) continue;
        if (descrizione && !descrizione->is_null()) {
            const json* sua = membro(*calendario, "description");
            if (!sua || *sua != *descrizione) continue;
        }
        return indirizzo;
    }
    if (candidati.size() == 1) return candidati.front().second;
    return std::nullopt;
}

std::string_view lettura_da_fallimento(std::string_view testo) {
    const auto minuscolo = unicode::minuscolo(testo);
    for (std::string_view parola : {"unsupported control request", "not found in the list of tools", "unknown tool"})
        if (contiene(minuscolo, parola)) return "non-disponibile";
    if (std::string_view(minuscolo).starts_with("iserror")) return "errore";
    for (std::string_view parola : {"401", "403", "unauthor", "invalid_grant", "expired", "auth"})
        if (contiene(minuscolo, parola)) return "errore";
    return "da-fare";
}

void prove_lettura(std::string_view cartella, json& collegamenti, const json& precedente) {
    for (const auto& connettore : connettori) {
        if (!collegamenti.is_object()) return;
        const auto trovata = collegamenti.find(connettore.chiave);
        if (trovata == collegamenti.end() || !trovata->is_object()) continue;
        json& voce = *trovata;
        const std::string* stato = testo_di(voce, "stato");
        if (!stato || *stato != "collegato") continue;
        const std::string* nome_server = testo_di(voce, "server");
        const std::string server = nome_server ? *nome_server : std::string();

        if (riusa(voce, precedente, connettore.chiave, server)) continue;
        if (e_a_secco()) {
            registra(voce, lettura_di_prova(connettore.chiave, comune::variabile_di_prova_piena("VRK_LETTURA").value_or("")));
            continue;
        }
        registra(voce, lettura_con_claude(cartella, connettore.chiave, server));
    }
}

}  // namespace vrk::connessioni::interno
