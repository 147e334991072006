#include "app/chat/sessioni.hpp"

#include "app/chat/regole/regole.hpp"
#include "app/comune/file.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/privato.hpp"
#include "piattaforma/tempo.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace vrk::chat::interno {

namespace {

// The reader thread and the commands change the file from different threads; each change reads,
// changes and rewrites the whole file, so two changes at once would lose one of them.
std::mutex mutex_file;

// How much of each removed rule the warning shows.
constexpr std::size_t massimo_mostrato = 80;

std::string_view comando_di_regola(std::string_view regola) {
    if (regola.size() < 6 || !regola.starts_with("Bash(") || !regola.ends_with(")")) return {};
    return regola.substr(5, regola.size() - 6);
}

bool regola_valida(std::string_view regola) {
    const auto comando = comando_di_regola(regola);
    return !comando.empty() && regole::comando_a_basso_rischio(comando);
}

void scrivi(const std::string& file, const json& valore) {
    const auto bersaglio = percorsi::percorso_fs(file);
    if (bersaglio.has_parent_path() && !privato::crea_cartella_privata(percorsi::testo_fs(bersaglio.parent_path()))) return;
    auto temporaneo = bersaglio;
    temporaneo.replace_extension("json.tmp");
    // The file names the customer's conversations: it is the customer's alone.
    (void)privato::scrivi_file_privato(file, testo_json(valore, 2) + "\n", percorsi::testo_fs(temporaneo));
}

}  // namespace

json carica_chat_json(const std::string& file) {
    auto testo = comune::leggi_testo(file);
    if (testo) {
        auto valore = analizza_json(*testo);
        if (valore && valore->is_object()) return *std::move(valore);
    }
    return json{{"cartelle", json::object()}};
}

bool e_id_sessione(std::string_view testo) noexcept {
    if (testo.size() != 36) return false;
    for (std::size_t i = 0; i < testo.size(); ++i) {
        const char c = testo[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

json voce_cartella_chat(const std::string& file, std::string_view cartella) {
    const json tutto = carica_chat_json(file);
    const json* cartelle = membro(tutto, "cartelle");
    if (!cartelle) return nullptr;
    const json* voce = membro(*cartelle, testo::utf8_sostituisci(cartella));
    return voce ? *voce : json(nullptr);
}

std::vector<std::string> regole_sempre(const json& voce) {
    std::vector<std::string> regole;
    const json* sempre = membro(voce, "sempre");
    if (!sempre || !sempre->is_array()) return regole;
    for (const auto& elemento : *sempre)
        if (elemento.is_string() && regola_valida(elemento.get_ref<const std::string&>()))
            regole.push_back(elemento.get<std::string>());
    return regole;
}

std::vector<std::string> regole_sempre_salvate(const json& voce) {
    std::vector<std::string> regole;
    const json* sempre = membro(voce, "sempre");
    if (!sempre || !sempre->is_array()) return regole;
    for (const auto& elemento : *sempre)
        if (elemento.is_string()) regole.push_back(elemento.get<std::string>());
    return regole;
}

std::vector<std::string> sempre_per_avvio(const std::string& file, std::string_view cartella, std::string_view home,
                                          const json& voce, std::vector<json>& eventi) {
    std::vector<std::string> valide, tolte;
    for (auto& regola : regole_sempre_salvate(voce)) {
        const auto comando = comando_di_regola(regola);
        const bool passa = !comando.empty() && regole::comando_a_basso_rischio(comando, cartella, home);
        (passa ? valide : tolte).push_back(std::move(regola));
    }
    if (tolte.empty()) return valide;
    cambia_voce_cartella(file, cartella, [&](json& v) {
        auto rimaste = regole_sempre_salvate(v);
        std::erase_if(rimaste, [&](const std::string& r) { return std::find(tolte.begin(), tolte.end(), r) != tolte.end(); });
        v["sempre"] = rimaste;
    });
    std::string elenco;
    for (const auto& regola : tolte) {
        const auto comando = comando_di_regola(regola);
        regole::scrivi_registro_approvazioni(cartella, home, "Bash", comando.empty() ? std::string_view(regola) : comando,
                                             regole::registro::sempre_tolto.decisione, regole::registro::sempre_tolto.chi);
        if (!elenco.empty()) elenco += ", ";
        elenco += tr("«", "“");
        elenco += testo::primi_caratteri(comando.empty() ? std::string_view(regola) : comando, massimo_mostrato);
        elenco += tr("»", "”");
    }
    eventi.push_back({{"testo", std::string(tr("Ho tolto dai tuoi «sì, sempre» questi comandi, che non passano più il controllo dei comandi sicuri: ",
                                               "I removed these commands from your “yes, always”, as they no longer pass the check for safe commands: ")) +
                                    elenco + std::string(tr(". Da ora te li chiedo ogni volta.", ". From now on I’ll ask you each time."))},
                      {"tipo", "avviso"}});
    return valide;
}

std::optional<std::string> sessione_cartella(const json& voce) {
    const json* sessione = membro(voce, "sessione");
    if (!sessione || !sessione->is_string() || !e_id_sessione(sessione->get_ref<const std::string&>())) return std::nullopt;
    return sessione->get<std::string>();
}

void cambia_voce_cartella(const std::string& file, std::string_view cartella, const std::function<void(json&)>& cambia) {
    std::lock_guard blocco(mutex_file);
    json tutto = carica_chat_json(file);
    if (!tutto["cartelle"].is_object()) tutto["cartelle"] = json::object();
    // Keys are texts: a folder name that is not valid UTF-8 is written with replacement characters.
    const std::string chiave = testo::utf8_sostituisci(cartella);
    json voce = json::object();
    if (auto trovata = tutto["cartelle"].find(chiave); trovata != tutto["cartelle"].end() && trovata->is_object())
        voce = std::move(*trovata);
    cambia(voce);
    voce["aggiornato"] = tempo::adesso_locale(tempo::Formato::ConFuso);
    tutto["cartelle"][chiave] = std::move(voce);
    scrivi(file, tutto);
}

void salva_sessione_cartella(const std::string& file, std::string_view cartella, std::string_view id) {
    cambia_voce_cartella(file, cartella, [&](json& voce) { voce["sessione"] = id; });
}

void dimentica_sessione_cartella(const std::string& file, std::string_view cartella) {
    cambia_voce_cartella(file, cartella, [](json& voce) { voce.erase("sessione"); });
}

void aggiungi_sempre(const std::string& file, std::string_view cartella, std::string_view regola) {
    cambia_voce_cartella(file, cartella, [&](json& voce) {
        // The stored texts stay as they are: one that no longer passes leaves at the next start,
        // with a word to the customer, not here unseen.
        auto regole = regole_sempre_salvate(voce);
        if (std::find(regole.begin(), regole.end(), regola) == regole.end() && regole.size() < massimo_sempre)
            regole.emplace_back(regola);
        voce["sempre"] = regole;
    });
}

}  // namespace vrk::chat::interno
