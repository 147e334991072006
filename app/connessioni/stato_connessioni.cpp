// The state of every connection in one answer: the saved one, or first checked through Claude
// Code, with the Telegram state beside it.
#include "app/connessioni/connettori.hpp"

#include "app/comune/cartella.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/tempo.hpp"

namespace vrk::connessioni {

namespace {

using namespace interno;

// How many tools the first listed server of that name offers.
std::size_t numero_strumenti(const json& stato, std::string_view nome) {
    const json* elenco = membro(stato, "mcpServers");
    if (!elenco || !elenco->is_array()) return 0;
    for (const json& s : *elenco) {
        const json* suo = membro(s, "name");
        if (!suo || *suo != nome) continue;
        const json* strumenti = membro(s, "tools");
        return strumenti && strumenti->is_array() ? strumenti->size() : 0;
    }
    return 0;
}

void metti_sconosciuti(json& collegamenti) {
    for (const auto& connettore : connettori) {
        json& voce = collegamenti[std::string(connettore.chiave)];
        if (!voce.is_object()) voce = {{"stato", "sconosciuto"}};
    }
}

// The full check outside dry-run mode. A Claude Code that cannot answer is no failure of the
// command: its text is kept under `errore`, and what was saved stays.
void controlla_con_claude(std::string_view cartella, json& collegamenti) {
    const json precedente = collegamenti;
    const auto stato = chiedi_stato_mcp(cartella);
    if (!stato) {
        metti_sconosciuti(collegamenti);
        collegamenti["errore"] = stato.error().messaggio;
        return;
    }
    const auto server = leggi_server_mcp(*stato);
    for (const auto& connettore : connettori) {
        const auto scelto = scegli_server(server, connettore.parola);
        collegamenti[std::string(connettore.chiave)] = {
            {"stato", stato_da_server(scelto)},
            {"server", scelto ? json(scelto->nome) : json(nullptr)},
            {"strumenti", scelto ? numero_strumenti(*stato, scelto->nome) : 0},
            {"quando", tempo::adesso_locale(tempo::Formato::ConFuso)},
        };
    }
    prove_lettura(cartella, collegamenti, precedente);
}

}  // namespace

Esito<json> connessioni_stato(std::string cartella, bool veloce) {
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(valida, comune::valida_cartella(cartella, home, e_a_secco()));
    json collegamenti = leggi_collegamenti(home);

    if (!veloce) {
        if (auto prova = stato_connessioni_prova()) {
            const json salvato = std::move(collegamenti);
            collegamenti = std::move(*prova);
            prove_lettura(valida, collegamenti, salvato);
        } else {
            controlla_con_claude(valida, collegamenti);
        }
        scrivi_collegamenti(home, collegamenti);
        collegamenti["piano_allineato"] = piano_allinea(valida);
    }
    metti_sconosciuti(collegamenti);
    collegamenti["telegram"] = stato_telegram(home);
    return collegamenti;
}

}  // namespace vrk::connessioni
