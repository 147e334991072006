#include "app/comune/lingua_file.hpp"

#include "app/comune/file.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/privato.hpp"
#include "piattaforma/testo.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <vector>

namespace vrk::comune {

namespace {

namespace fs = std::filesystem;

std::optional<std::string_view> codice_valido(std::string_view codice) {
    codice = testo::taglia(codice);
    if (codice == "it" || codice == "en") return codice;
    return std::nullopt;
}

void scrivi_lingua(const std::string& cartella, std::string_view codice_dato) {
    struct stat info{};
    if (::stat(cartella.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
    const auto codice = codice_valido(codice_dato);
    if (!codice) return;
    const auto file = percorsi::unisci_percorso(cartella, {"lingua"});
    if (auto attuale = leggi_testo(file); attuale && testo::taglia(*attuale) == *codice) return;
    // Nobody is told of a failure: the language file is a courtesy to the Kit's scripts.
    (void)privato::scrivi_file_privato(file, std::string(*codice) + "\n",
                                       percorsi::unisci_percorso(cartella, {".lingua.tmp"}));
}

json traduci(const json& valore, const json& dizionario) {
    if (valore.is_string()) {
        const json* voce = membro(dizionario, valore.get_ref<const std::string&>());
        if (voce && voce->is_string()) return *voce;
        return valore;
    }
    if (valore.is_array()) {
        json uscita = json::array();
        for (const auto& elemento : valore) uscita.push_back(traduci(elemento, dizionario));
        return uscita;
    }
    if (valore.is_object()) {
        json uscita = json::object();
        for (const auto& [chiave, membro] : valore.items())
            uscita[chiave] = chiave == "testi_en" ? membro : traduci(membro, dizionario);
        return uscita;
    }
    return valore;
}

// The path's components, without the empty and "." pieces that trailing or doubled separators
// leave, so that /tmp/ and /tmp compare equal.
std::vector<fs::path> componenti(const fs::path& percorso) {
    std::vector<fs::path> uscita;
    for (const auto& parte : percorso)
        if (!parte.empty() && parte != ".") uscita.push_back(parte);
    return uscita;
}

bool inizia_con(const std::vector<fs::path>& percorso, const std::vector<fs::path>& cartella) {
    if (percorso.size() < cartella.size()) return false;
    for (std::size_t i = 0; i < cartella.size(); ++i)
        if (percorso[i] != cartella[i]) return false;
    return true;
}

fs::path canonico_o_come_dato(const fs::path& percorso) {
    std::error_code errore_fs;
    auto canonico = fs::canonical(percorso, errore_fs);
    if (errore_fs) return percorso;
    return percorsi::percorso_fs(percorsi::togli_prefisso_esteso(percorsi::testo_fs(canonico)));
}

}  // namespace

std::optional<std::string> leggi_lingua(const std::optional<std::string>& file_impostazioni) {
    if (!file_impostazioni) return std::nullopt;
    const auto dati = leggi_testo(*file_impostazioni);
    if (!dati) return std::nullopt;
    const auto valore = analizza_json(*dati);
    if (!valore || !valore->is_object()) return std::nullopt;
    const json* lingua = membro(*valore, "lingua");
    if (!lingua || !lingua->is_string()) return std::nullopt;
    const auto codice = codice_valido(lingua->get_ref<const std::string&>());
    if (!codice) return std::nullopt;
    return std::string(*codice);
}

void salva_lingua(std::string_view cartella, std::string_view codice) {
    scrivi_lingua(percorsi::unisci_percorso(cartella, {".vrk"}), codice);
}

void salva_lingua_file(std::string_view home, std::string_view codice) {
    scrivi_lingua(percorsi::unisci_percorso(home, {"dorvanta"}), codice);
}

json scegli_testi_lingua(const json& documento, bool inglese) {
    const json* dizionario = inglese ? membro(documento, "testi_en") : nullptr;
    if (!dizionario || !dizionario->is_object()) return documento;
    return traduci(documento, *dizionario);
}

bool e_cartella_temporanea(std::string_view percorso) {
    const auto p = componenti(canonico_o_come_dato(percorsi::percorso_fs(percorso)));
    // The temporary locations of macOS, under any system. Only what lies below them counts: the
    // location itself is no more a temporary home than the temporary folder is.
    for (auto fissa : {"/private/tmp/", "/private/var/folders/", "/tmp/", "/var/folders/"}) {
        const auto prefisso = componenti(fs::path(fissa));
        if (p.size() > prefisso.size() && inizia_con(p, prefisso)) return true;
    }
    std::error_code errore_fs;
    const auto sistema = fs::temp_directory_path(errore_fs);
    if (errore_fs) return false;
    const auto t = componenti(canonico_o_come_dato(sistema));
    if (p == t) return false;
    return !t.empty() && inizia_con(p, t);
}

}  // namespace vrk::comune
