// Claude Code's MCP servers as the connector checks read them, the connections file, and the
// live check of one connector.
#include "app/connessioni/connettori.hpp"

#include "app/comune/cartella.hpp"
#include "app/comune/log.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/privato.hpp"
#include "piattaforma/tempo.hpp"
#include "piattaforma/testo.hpp"
#include "piattaforma/unicode.hpp"

#include <mutex>
#include <utility>

namespace vrk::connessioni {

namespace interno {

namespace {

std::string testo_o_vuoto(const json& oggetto, std::string_view chiave) {
    const json* valore = membro(oggetto, chiave);
    return valore && valore->is_string() ? valore->get<std::string>() : std::string();
}

std::pair<int, int> rango(const ServerMcp& s) {
    const int del_account = s.tipo == "claudeai-proxy" || s.nome.starts_with(host_claude) ? 0 : 1;
    const int per_stato = s.stato == "connected" ? 0 : s.stato == "needs-auth" ? 1 : s.stato == "pending" ? 2 : 3;
    return {del_account, per_stato};
}

bool in_attesa(const std::vector<ServerMcp>& server, std::string_view parola) {
    const auto scelto = scegli_server(server, parola);
    return scelto && scelto->stato == "pending";
}

// Two commands may write the file at once; within the process they take turns on the one
// temporary file, and the last rename wins.
std::mutex mutex_collegamenti;

}  // namespace

const Connettore* trova_connettore(std::string_view chiave) {
    for (const auto& connettore : connettori)
        if (connettore.chiave == chiave) return &connettore;
    return nullptr;
}

std::vector<ServerMcp> leggi_server_mcp(const json& risposta) {
    std::vector<ServerMcp> server;
    const json* elenco = membro(risposta, "mcpServers");
    if (!elenco || !elenco->is_array()) return server;
    for (const json& s : *elenco) {
        const json* configurazione = membro(s, "config");
        server.push_back({testo_o_vuoto(s, "name"), testo_o_vuoto(s, "status"),
                          configurazione ? testo_o_vuoto(*configurazione, "type") : std::string()});
    }
    return server;
}

std::optional<ServerMcp> scegli_server(std::span<const ServerMcp> server, std::string_view parola) {
    const ServerMcp* scelto = nullptr;
    for (const auto& s : server) {
        if (unicode::minuscolo(s.nome).find(parola) == std::string::npos) continue;
        if (!scelto || rango(s) < rango(*scelto)) scelto = &s;
    }
    if (!scelto) return std::nullopt;
    return *scelto;
}

std::string_view stato_da_server(const std::optional<ServerMcp>& server) {
    if (!server) return "da-collegare";
    if (server->stato == "connected") return "collegato";
    if (server->stato == "pending") return "in-verifica";
    if (server->stato == "failed") return "errore";
    return "da-collegare";
}

bool riprova_se_in_attesa(const json& risposta) {
    const auto server = leggi_server_mcp(risposta);
    return in_attesa(server, "gmail") || in_attesa(server, "calendar");
}

Esito<json> chiedi_stato_mcp(std::string_view cartella) {
    const json richiesta[] = {{{"subtype", "mcp_status"}}};
    PROVA_ASSEGNA(risposte, chiama_claude_una_volta(cartella, richiesta, secondi_stato, riprova_se_in_attesa));
    return std::move(risposte.front());
}

std::optional<std::string> valore_di_prova(std::string_view elenco, std::string_view chiave) {
    for (auto coppia : testo::dividi(elenco, ',')) {
        const auto uguale = coppia.find('=');
        if (uguale == std::string_view::npos || coppia.substr(0, uguale) != chiave) continue;
        return std::string(coppia.substr(uguale + 1));
    }
    return std::nullopt;
}

std::optional<json> stato_connessioni_prova() {
    if (!e_a_secco()) return std::nullopt;
    const auto elenco = comune::variabile_di_prova_piena("VRK_CONNESSIONI").value_or("");
    json collegamenti = json::object();
    for (const auto& connettore : connettori) {
        collegamenti[std::string(connettore.chiave)] = {
            {"stato", valore_di_prova(elenco, connettore.chiave).value_or("da-collegare")},
            {"server", std::string(host_claude) + " " + std::string(connettore.chiave)},
            {"quando", tempo::adesso_locale(tempo::Formato::ConFuso)},
        };
    }
    return collegamenti;
}

void scrivi_collegamenti(std::string_view home, const json& collegamenti) {
    const auto percorso = percorso_collegamenti(home);
    std::lock_guard blocco(mutex_collegamenti);
    // The file names the customer's accounts: it is theirs alone, like the folder it lies in.
    (void)privato::crea_cartella_privata(comune::cartella_supporto(home));
    (void)privato::scrivi_file_privato(percorso, testo_json(collegamenti), percorso + ".tmp");
}

}  // namespace interno

using namespace interno;

Esito<json> connessione_controlla(guscio::Applicazione& app, std::string cartella, std::string quale) {
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(valida, comune::valida_cartella(cartella, home, e_a_secco()));
    const Connettore* connettore = trova_connettore(quale);
    if (!connettore) return errore(TipoErrore::Argomenti, std::string(tr("Collegamento sconosciuto.", "Unknown connection.")));

    json voce;
    if (auto prova = stato_connessioni_prova()) {
        const json& sua = (*prova)[std::string(connettore->chiave)];
        voce = {{"stato", sua["stato"]}, {"server", sua["server"]}};
    } else {
        PROVA_ASSEGNA(stato, chiedi_stato_mcp(valida));
        const auto server = scegli_server(leggi_server_mcp(stato), connettore->parola);
        voce = {{"stato", stato_da_server(server)}, {"server", server ? server->nome : std::string()}};
    }
    voce["quando"] = tempo::adesso_locale(tempo::Formato::ConFuso);

    json collegamenti = leggi_collegamenti(home);
    const json precedente = collegamenti;
    collegamenti[quale] = std::move(voce);
    prove_lettura(valida, collegamenti, precedente);

    const json& finale = collegamenti[quale];
    const json* stato = membro(finale, "stato");
    const std::string parola = stato && stato->is_string() ? stato->get<std::string>() : "da-collegare";
    scrivi_collegamenti(home, collegamenti);
    if (parola == "collegato") {
        piano_allinea(valida);
        if (app.porta_avanti) app.porta_avanti();
    }
    const json* account = membro(finale, "account");
    const json* lettura = membro(finale, "lettura");
    return json{{"stato", parola}, {"account", account ? *account : json(nullptr)}, {"lettura", lettura ? *lettura : json(nullptr)}};
}

}  // namespace vrk::connessioni
