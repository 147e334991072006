#include "app/diagnosi/diagnosi.hpp"

#include "app/comune/file.hpp"
#include "app/comune/log.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/testo.hpp"

#include <chrono>

namespace vrk::diagnosi {

namespace {

constexpr std::size_t caratteri_codice = 24;
constexpr std::int64_t tre_giorni = 259200;

struct Fonte {
    std::string file;
    std::string_view dove_fisso;     // empty: the file's `dove`
    std::string_view dove_predefinito;
    std::string_view chiave_motivo;
    std::string_view motivo_predefinito;
};

// The file's JSON when it was written less than three days ago (a time in the future counts).
std::optional<json> recente(const std::string& percorso) {
    const auto info = disco::stato(percorso);
    if (!info) return std::nullopt;
    const auto adesso = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Whole seconds, rounded down even before 1970, as the file's own time stamp says them.
    const std::int64_t secondi =
        info->modifica_ns / 1'000'000'000 - (info->modifica_ns % 1'000'000'000 < 0 ? 1 : 0);
    if (adesso - secondi >= tre_giorni) return std::nullopt;
    const auto testo = comune::leggi_testo(percorso);
    if (!testo) return std::nullopt;
    return analizza_json(*testo);
}

}  // namespace

std::optional<std::string> pulisci_codice(const json* valore) {
    if (!valore || !valore->is_string()) return std::nullopt;
    std::string codice;
    for (char c : valore->get_ref<const std::string&>()) {
        if (codice.size() == caratteri_codice) break;
        if (testo::e_lettera_ascii(c) || testo::e_cifra(c) || c == '-' || c == '_') codice += c;
    }
    if (codice.empty()) return std::nullopt;
    return codice;
}

Esito<json> errori_recenti() {
    const auto home = percorsi::cartella_home();
    const Fonte fonti[] = {
        {percorsi::unisci_percorso(comune::cartella_supporto(home), {"ultimo-errore.json"}), "", "app", "motivo", "errore"},
        {percorsi::unisci_percorso(home, {"dorvanta", "ascolto", "ultimo-errore.json"}), "telegram", "", "categoria", "altro"},
    };
    json voci = json::array();
    for (const auto& fonte : fonti) {
        const auto contenuto = recente(fonte.file);
        if (!contenuto) continue;
        auto dove = fonte.dove_fisso.empty() ? pulisci_codice(membro(*contenuto, "dove")) : std::string(fonte.dove_fisso);
        auto motivo = pulisci_codice(membro(*contenuto, fonte.chiave_motivo));
        voci.push_back({{"dove", dove.value_or(std::string(fonte.dove_predefinito))},
                        {"motivo", motivo.value_or(std::string(fonte.motivo_predefinito))}});
    }
    return json{{"quanti", voci.size()}, {"voci", std::move(voci)}};
}

}  // namespace vrk::diagnosi
