#include "app/comune/file.hpp"

#include "piattaforma/disco.hpp"
#include "piattaforma/fd.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/privato.hpp"
#include "piattaforma/testo.hpp"

#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

namespace vrk::comune {

namespace {

using percorsi::unisci_percorso;

// Reads at most `limite` bytes of a file just opened, from byte `da`.
std::optional<std::string> leggi_al_piu(int fd, std::size_t limite, std::uint64_t da = 0) {
    std::string dati;
    char blocco[16384];
    while (dati.size() < limite) {
        const std::size_t voglio = std::min(sizeof blocco, limite - dati.size());
        const auto letti = disco::leggi_da(fd, std::span(blocco, voglio), da + dati.size());
        if (!letti) return std::nullopt;
        dati.append(blocco, *letti);
        if (*letti < voglio) break;
    }
    return dati;
}

// A regular file of at most `massimo` bytes, whole; nothing otherwise. The open does not wait on a
// FIFO put in the file's place; the checks then run on what was actually opened.
std::optional<std::string> leggi_regolare(const std::string& percorso, disco::Collegamenti collegamenti,
                                          std::size_t massimo) {
    const auto fd = disco::apri_lettura(percorso, collegamenti);
    if (!fd) return std::nullopt;
    const auto info = disco::stato_aperto(fd->get());
    if (!info || info->tipo != disco::Tipo::File || info->dimensione > massimo) return std::nullopt;
    // One byte beyond the bound tells a file that grew after the check.
    auto dati = leggi_al_piu(fd->get(), massimo + 1);
    if (!dati || dati->size() > massimo) return std::nullopt;
    return dati;
}

using percorsi::percorso_fs;
using percorsi::testo_fs;

// A regular file, links followed: a FIFO or a device in a script's place would hold whoever reads
// or runs it.
bool file_regolare(const std::string& percorso) {
    const auto info = disco::stato(percorso);
    return info && info->tipo == disco::Tipo::File;
}

// A JSON number as actions a day: fractions dropped toward zero, negatives 0, too large the most.
std::uint64_t come_naturale(const json& numero) {
    if (numero.is_number_unsigned()) return numero.get<std::uint64_t>();
    if (numero.is_number_integer()) {
        const auto intero = numero.get<std::int64_t>();
        return intero > 0 ? static_cast<std::uint64_t>(intero) : 0;
    }
    const double valore = numero.get<double>();
    if (!(valore > 0)) return 0;
    // 2^64 is exactly representable; every double below it converts without overflow.
    if (valore >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(valore);
}

}  // namespace

std::optional<std::string> leggi_testo(const std::string& percorso) {
    // Most files read here are the customer's or the Kit's: a FIFO or a device put in a file's
    // place must neither block the open nor feed the reader for ever.
    return leggi_regolare(percorso, disco::Collegamenti::Segui, massimo_testo);
}

std::optional<std::string> leggi_coda(const std::string& percorso, std::size_t massimo) {
    const auto fd = disco::apri_lettura(percorso, disco::Collegamenti::Segui);
    if (!fd) return std::nullopt;
    const auto info = disco::stato_aperto(fd->get());
    if (!info || info->tipo != disco::Tipo::File) return std::nullopt;
    if (info->dimensione <= massimo) return leggi_al_piu(fd->get(), massimo);
    // One byte more, before the window, tells whether its first line begins right at its start.
    auto dati = leggi_al_piu(fd->get(), massimo + 1, info->dimensione - massimo - 1);
    if (!dati) return std::nullopt;
    const auto fine_riga = dati->find('\n');
    dati->erase(0, fine_riga == std::string::npos ? dati->size() : fine_riga + 1);
    return dati;
}

std::string cartella_collegamento(std::string_view home, std::string_view nome) {
    return unisci_percorso(home, {"dorvanta", "collegamenti", nome});
}

std::string cartella_segreti(std::string_view home) { return unisci_percorso(home, {".config", "dorvanta", "segreti"}); }

std::string file_pannello_modulo(std::string_view cartella, std::string_view chiave) {
    return unisci_percorso(cartella, {".vrk", "pannello", std::string(chiave) + ".json"});
}

std::optional<json> leggi_json_piccolo(const std::string& percorso, std::size_t massimo) {
    // A link at the last component is refused.
    const auto dati = leggi_regolare(percorso, disco::Collegamenti::Rifiuta, massimo);
    if (!dati) return std::nullopt;
    return analizza_json(*dati);
}

json leggi_json(const std::string& percorso) {
    auto dati = leggi_testo(percorso);
    if (!dati) return json::object();
    auto valore = analizza_json(*dati);
    if (!valore || !valore->is_object()) return json::object();
    return *std::move(valore);
}

std::optional<json> leggi_pannello_modulo(std::string_view cartella, std::string_view chiave) {
    auto valore = leggi_json_piccolo(file_pannello_modulo(cartella, chiave), massimo_pannello);
    if (!valore || !valore->is_object()) return std::nullopt;
    const json* formato = membro(*valore, "formato");
    if (!formato || !formato->is_string() || *formato != formato_pannello) return std::nullopt;
    return valore;
}

Tetti leggi_tetti(std::string_view home, std::string_view chiave) {
    const auto tetti = leggi_json_piccolo(unisci_percorso(home, {"dorvanta", "controllo", "tetti.json"}),
                                          massimo_tetti)
                           .value_or(nullptr);
    const json* voce = membro(tetti, chiave);
    if (!voce || !voce->is_object() || voce->empty()) return {};
    const json* livello = membro(*voce, "livello_massimo");
    if (!livello || !livello->is_string() || *livello != "L2") return {};
    if (disco::esiste_voce(unisci_percorso(cartella_collegamento(home, chiave), {"azioni-spente"}))) return {};

    const json* massimo = membro(*voce, "max_azioni_l2_giorno");
    if (!massimo || !massimo->is_number()) return {.accese = true, .al_giorno = 5};
    return {.accese = true, .al_giorno = come_naturale(*massimo)};
}

bool freni_presenti(std::string_view home, std::string_view kit) {
    return file_regolare(unisci_percorso(home, {"dorvanta", "controllo", "freni.py"})) ||
           file_regolare(unisci_percorso(kit, {"moduli", "autonomia", "freni.py"}));
}

std::string nome_o_senza_nome(std::string_view testo_ingresso) {
    const std::string valido = testo::utf8_sostituisci(testo_ingresso);
    // The pieces between white space, joined by one blank.
    std::string unito;
    bool dopo_spazio = false;
    for (std::size_t pos = 0; pos < valido.size();) {
        const std::size_t qui = pos;
        const char32_t c = *testo::leggi_carattere(valido, pos);
        if (testo::e_spazio(c)) {
            dopo_spazio = true;
            continue;
        }
        if (dopo_spazio && !unito.empty()) unito += ' ';
        dopo_spazio = false;
        unito.append(valido, qui, pos - qui);
    }
    // Then control characters go, so a piece made only of them still leaves its blank.
    std::string uscita;
    for (std::size_t pos = 0; pos < unito.size();) {
        const std::size_t qui = pos;
        const char32_t c = *testo::leggi_carattere(unito, pos);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) continue;
        uscita.append(unito, qui, pos - qui);
    }
    uscita.resize(testo::primi_caratteri(uscita, 60).size());
    if (uscita.empty()) return std::string(tr("(senza nome)", "(no name)"));
    return uscita;
}

json testi_in_array_json(const std::vector<std::string>& testi) {
    json lista = json::array();
    for (const auto& t : testi) lista.push_back(t);
    return lista;
}

Esito<> scrivi_json_atomico(const std::string& percorso, const json& valore) {
    const auto bersaglio = percorso_fs(percorso);
    if (bersaglio.has_parent_path()) PROVA(privato::crea_cartella_privata(testo_fs(bersaglio.parent_path())));
    auto temporaneo = bersaglio;
    temporaneo.replace_extension("json.tmp");
    return privato::scrivi_file_privato(percorso, testo_json(valore), testo_fs(temporaneo));
}

std::string stato_cartella(const std::string& percorso) {
    if (!e_cartella_esistente(percorso)) return "mancante";
    std::error_code errore_lista;
    std::filesystem::directory_iterator voce(percorso_fs(percorso), errore_lista);
    if (errore_lista) return "ok";
    // The listing names neither "." nor "..".
    for (const std::filesystem::directory_iterator fine; voce != fine; voce.increment(errore_lista)) {
        const auto nome = voce->path().filename().u8string();
        if (nome == u8".localized" || nome == u8".DS_Store") continue;
        return "ok";
    }
    return "vuota";
}

bool e_file_esistente(const std::string& percorso) { return file_regolare(percorso); }

bool e_cartella_esistente(const std::string& percorso) {
    const auto info = disco::stato(percorso);
    return info && info->tipo == disco::Tipo::Cartella;
}

}  // namespace vrk::comune
