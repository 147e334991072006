// The verification of the invoicing link: the script's report becomes the card's state, its
// permission list and its companies, and the outcome is kept in the state file.
#include "app/fatture/fatture.hpp"
#include "app/fatture/interno.hpp"

#include "app/chat/regole/regole.hpp"
#include "app/comune/cartella.hpp"
#include "app/comune/file.hpp"
#include "app/comune/programmi.hpp"
#include "app/comune/redazione.hpp"
#include "app/fornitori/fornitori.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/testo.hpp"

#include <array>
#include <limits>

namespace vrk::fatture {

namespace {

constexpr std::uint32_t azienda_massima = 999;
constexpr auto permessi_richiesti = std::to_array<std::string_view>({"received_documents:r", "issued_documents.invoices:r"});

constexpr Testo scelta_non_valida{"Scelta non valida: riprova dall'elenco.", "Invalid choice: try again from the list."};

struct StatoMotivo {
    std::string_view stato;
    std::optional<std::string_view> motivo;
};

StatoMotivo decidi(const json& rapporto, bool ok, bool aziende_vuote, bool fermo) {
    if (ok) return {"collegato", std::nullopt};
    const json* passo = membro(rapporto, "passo_successivo");
    if (!passo || !passo->is_string()) return {"da-riprovare", "errore"};
    const auto& p = passo->get_ref<const std::string&>();
    if (p == "permessi") return {"da-riprovare", "permessi"};
    if (p == "azienda")
        return aziende_vuote ? StatoMotivo{"da-riprovare", "nessuna-azienda"} : StatoMotivo{"scegli-azienda", std::nullopt};
    if (p == "freni") return fermo ? StatoMotivo{"da-riprovare", "fermo"} : StatoMotivo{"servono-freni", std::nullopt};
    if (p == "token") {
        const json* token = membro(rapporto, "token");
        const bool senza = token && token->is_boolean() && !token->get<bool>();
        return senza ? StatoMotivo{"da-collegare", std::nullopt} : StatoMotivo{"da-riprovare", "token"};
    }
    return {"da-riprovare", "errore"};
}

using fornitori::motivo_json;

}  // namespace

std::optional<json> voce_azienda(const json& elemento) {
    const json* numero = membro(elemento, "numero");
    // nlohmann keeps a number written with a fraction or an exponent as a float, so only a
    // number written as a plain integer passes.
    if (!numero || !numero->is_number_integer()) return std::nullopt;
    if (!numero->is_number_unsigned() && numero->get<std::int64_t>() < 0) return std::nullopt;
    const json* nome = membro(elemento, "nome");
    return json{{"numero", *numero},
                {"nome", comune::nome_o_senza_nome(nome && nome->is_string() ? nome->get_ref<const std::string&>() : "")}};
}

Permessi leggi_permessi(const json& voci) {
    Permessi risultato;
    if (!voci.is_object()) return risultato;
    // nlohmann's object is a map, so the entries come in ascending order of their keys.
    for (const auto& [chiave, valore] : voci.items()) {
        std::string nome = chiave, codice;
        if (const auto aperta = chiave.find(" ("); aperta != std::string::npos) {
            nome = std::string(testo::taglia(std::string_view(chiave).substr(0, aperta)));
            auto resto = std::string_view(chiave).substr(aperta + 2);
            while (resto.ends_with(')')) resto.remove_suffix(1);
            codice = std::string(testo::taglia(resto));
        }
        const bool serve = std::ranges::find(permessi_richiesti, codice) != permessi_richiesti.end();
        const bool concesso = valore.is_string() && valore == "ok";
        if (!concesso) (serve ? risultato.mancano : risultato.facoltativi).push_back(nome);
        risultato.permessi.push_back({{"nome", nome}, {"codice", codice}, {"stato", concesso ? "ok" : "manca"}, {"serve", serve}});
    }
    return risultato;
}

json verifica_fatture(std::string_view cartella, std::string_view home, std::optional<std::uint32_t> azienda,
                      const comune::Variabili& variabili) {
    const auto script = script_fatture(cartella);
    if (!script) return json{{"ok", false}, {"stato", "da-installare"}};
    std::vector<std::string> argomenti = {"verifica", "--json"};
    if (azienda) argomenti.insert(argomenti.end(), {"--azienda", std::to_string(*azienda)});

    const auto corsa = esegui_fatture(cartella, home, *script, argomenti, std::nullopt, secondi_verifica, variabili);
    const auto lettura = fornitori::leggi_verifica(corsa, home);

    json risultato;
    if (!lettura.rapporto) {
        risultato = {{"ok", false},
                     {"stato", "da-riprovare"},
                     {"motivo", lettura.motivo_senza_rapporto},
                     {"dettaglio", lettura.dettaglio},
                     {"permessi", json::array()},
                     {"mancano", json::array()},
                     {"facoltativi", json::array()}};
    } else {
        const json& rapporto = *lettura.rapporto;
        auto permessi = leggi_permessi(fornitori::copia_membro(rapporto, "permessi"));
        const json* nome_azienda = membro(rapporto, "azienda");
        json aziende = json::array();
        if (const json* elenco = membro(rapporto, "aziende"); elenco && elenco->is_array())
            for (const auto& elemento : *elenco)
                if (auto voce = voce_azienda(elemento)) aziende.push_back(std::move(*voce));
        const auto deciso = decidi(rapporto, lettura.ok, aziende.empty(), lettura.fermo);
        risultato = {
            {"ok", lettura.ok},
            {"stato", deciso.stato},
            {"motivo", motivo_json(deciso.motivo)},
            {"azienda", nome_azienda && nome_azienda->is_string()
                            ? json(comune::nome_o_senza_nome(nome_azienda->get_ref<const std::string&>()))
                            : json(nullptr)},
            {"aziende", std::move(aziende)},
            {"permessi", std::move(permessi.permessi)},
            {"mancano", std::move(permessi.mancano)},
            {"facoltativi", std::move(permessi.facoltativi)},
            {"pausa", lettura.pausa},
            {"dettaglio", lettura.ok ? std::string() : lettura.dettaglio},
        };
    }
    scrivi_stato_fatture(cartella, risultato);
    return risultato;
}

Esito<json> fatture_verifica(std::string cartella_testo, std::optional<std::uint32_t> azienda) {
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(cartella, comune::valida_cartella(cartella_testo, home, e_a_secco()));
    if (!comune::strumenti_presenti()) return json{{"ok", false}, {"motivo", "strumenti-apple"}};
    if (azienda && (*azienda < 1 || *azienda > azienda_massima))
        return errore(TipoErrore::Argomenti, std::string(scelta_non_valida()));
    return verifica_fatture(cartella, home, azienda, variabili_prova_fatture());
}

}  // namespace vrk::fatture
