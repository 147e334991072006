// Starting the link of a connector: the server's own sign-in in the browser, or the Claude web
// application's connectors page when there is no sign-in address that may be opened.
#include "app/connessioni/connettori.hpp"

#include "app/comune/cartella.hpp"
#include "app/comune/log.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/apri.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/tempo.hpp"
#include "piattaforma/testo.hpp"

namespace vrk::connessioni {

namespace interno {

namespace {

std::string pagina_connettori() { return "https://" + std::string(host_claude) + "/customize/connectors"; }
std::string accesso_di_prova() {
    return "https://" + std::string(host_claude) + "/api/organizations/finta/mcp/start-auth/finto";
}

json in_corso(std::string_view modo) { return {{"modo", modo}, {"stato", "in-corso"}}; }

Esito<json> apri_e_rispondi(const std::string& indirizzo, std::string_view modo) {
    PROVA(apri_indirizzo(indirizzo));
    return in_corso(modo);
}

Esito<json> avvia_accesso(std::string_view cartella, const std::string& server) {
    const json richiesta[] = {{{"subtype", "mcp_authenticate"}, {"serverName", server}}};
    PROVA_ASSEGNA(risposte, chiama_claude_una_volta(cartella, richiesta, secondi_accesso, mai));
    const auto [indirizzo, modo] = dove_accedere(risposte.front());
    return apri_e_rispondi(indirizzo, modo);
}

}  // namespace

std::pair<std::string, std::string_view> dove_accedere(const json& risposta) {
    auto indirizzo = auth_url_da_risposta(risposta);
    if (auth_url_ammesso(indirizzo)) return {std::move(indirizzo), "connettore"};
    return {pagina_connettori(), "pagina"};
}

bool auth_url_ammesso(std::string_view indirizzo) {
    const std::string claude = "https://" + std::string(host_claude) + "/";
    const std::string google = "https://" + std::string(host_accesso_google) + "/";
    if (!indirizzo.starts_with(claude) && !indirizzo.starts_with(google)) return false;
    // Longer than the opener takes: the connectors page is offered instead.
    if (indirizzo.size() > apri::massimo_indirizzo) return false;
    for (std::size_t pos = 0; pos < indirizzo.size();) {
        const auto c = testo::leggi_carattere(indirizzo, pos);
        if (!c || testo::e_spazio(*c) || *c == '"' || *c == '\'') return false;
    }
    return true;
}

std::string auth_url_da_risposta(const json& risposta) {
    const json* indirizzo = membro(risposta, "authUrl");
    return indirizzo && indirizzo->is_string() ? indirizzo->get<std::string>() : std::string();
}

Esito<> apri_indirizzo(std::string_view indirizzo) {
    if (e_a_secco()) {
        comune::scrivi_log_installer(apri::riga_apertura(indirizzo) + " (collegamento)");
        return {};
    }
    return apri::apri_indirizzo(indirizzo);
}

void segna_collegato(std::string_view home, std::string_view cartella, std::string_view chiave, std::string_view server) {
    json collegamenti = leggi_collegamenti(home);
    const json precedente = collegamenti;
    collegamenti[std::string(chiave)] = {
        {"stato", "collegato"}, {"server", server}, {"quando", tempo::adesso_locale(tempo::Formato::ConFuso)}};
    prove_lettura(cartella, collegamenti, precedente);
    scrivi_collegamenti(home, collegamenti);
}

}  // namespace interno

using namespace interno;

Esito<json> connessione_avvia(std::string cartella, std::string quale) {
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(valida, comune::valida_cartella(cartella, home, e_a_secco()));
    const Connettore* connettore = trova_connettore(quale);
    if (!connettore) return errore(TipoErrore::Argomenti, std::string(tr("Collegamento sconosciuto.", "Unknown connection.")));

    if (e_a_secco()) {
        const auto prova = comune::variabile_di_prova_piena("VRK_CONNESSIONI");
        if (prova && prova->find("pagina") != std::string::npos) return apri_e_rispondi(pagina_connettori(), "pagina");
        return apri_e_rispondi(accesso_di_prova(), "connettore");
    }

    PROVA_ASSEGNA(stato, chiedi_stato_mcp(valida));
    const auto server = scegli_server(leggi_server_mcp(stato), connettore->parola);
    if (!server) return apri_e_rispondi(pagina_connettori(), "pagina");
    if (server->stato != "connected") return avvia_accesso(valida, server->nome);

    segna_collegato(home, valida, connettore->chiave, server->nome);
    piano_allinea(valida);
    const json collegamenti = leggi_collegamenti(home);
    const json* voce = membro(collegamenti, connettore->chiave);
    const json* stato_voce = voce ? membro(*voce, "stato") : nullptr;
    const json* account = voce ? membro(*voce, "account") : nullptr;
    return json{{"modo", "gia"}, {"stato", stato_voce ? *stato_voce : json(nullptr)}, {"account", account ? *account : json(nullptr)}};
}

}  // namespace vrk::connessioni
