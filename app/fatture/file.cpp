// The invoicing link's places and the runs of its Kit script.
#include "app/fatture/interno.hpp"

#include "app/comune/file.hpp"
#include "app/fornitori/fornitori.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/percorsi.hpp"

namespace vrk::fatture {

namespace {

constexpr std::size_t massimo_file = 65536;

using fornitori::copia_membro;

}  // namespace

std::optional<std::string> script_fatture(std::string_view cartella) { return comune::script_modulo(modulo_fatture, cartella); }

std::string percorso_token_fatture(std::string_view home) {
    return percorsi::unisci_percorso(comune::cartella_segreti(home), {"fattureincloud.token"});
}

bool token_fatture_presente(std::string_view home) {
    return disco::esiste_voce(percorso_token_fatture(home));
}

bool token_fatture_protetto(std::string_view home) {
    return fornitori::file_segreto_protetto(home, percorso_token_fatture(home));
}

std::string percorso_account_fatture(std::string_view home) {
    return percorsi::unisci_percorso(comune::cartella_collegamento(home, modulo_fatture.chiave), {"account.json"});
}

std::string percorso_stato_fatture(std::string_view cartella) { return comune::file_pannello_modulo(cartella, "fatture"); }

std::optional<json> leggi_file_fatture(const std::string& percorso, std::string_view formato) {
    auto valore = comune::leggi_json_piccolo(percorso, massimo_file);
    if (!valore || !valore->is_object()) return std::nullopt;
    const json* tag = membro(*valore, "formato");
    if (!tag || !tag->is_string() || *tag != formato) return std::nullopt;
    return valore;
}

comune::Variabili variabili_prova_fatture() {
    return variabili_di_prova(std::vector<std::string>(variabili_fatture.begin(), variabili_fatture.end()));
}

Esito<comune::UscitaProcesso> esegui_fatture(std::string_view cartella, std::string_view home, const std::string& script,
                                             std::span<const std::string> argomenti,
                                             std::optional<std::string_view> ingresso, std::uint64_t secondi,
                                             const comune::Variabili& variabili) {
    return comune::esegui_modulo_python(modulo_fatture, cartella, home, script, argomenti, ingresso, secondi, variabili);
}

void scrivi_stato_fatture(std::string_view cartella, const json& risultato) {
    const json stato = {
        {"formato", formato_stato_fatture},
        {"quando", fornitori::minuto_locale()},
        {"stato", copia_membro(risultato, "stato")},
        {"motivo", copia_membro(risultato, "motivo")},
        {"azienda", copia_membro(risultato, "azienda")},
        {"mancano", copia_membro(risultato, "mancano")},
        {"facoltativi", copia_membro(risultato, "facoltativi")},
    };
    fornitori::scrivi_file_stato(percorso_stato_fatture(cartella), stato);
}

}  // namespace vrk::fatture
