// Small fixtures that every test program shares: a temporary folder removed at the end, an
// environment variable set for one scope, whole-file reads and writes.
#pragma once

#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vrk::prova {

// A path's text as the modules take it, in UTF-8: on Windows `path::string()` converts by the C
// locale, which turns an accented profile folder into another name.
inline std::string utf8(const std::filesystem::path& percorso) { return percorsi::testo_fs(percorso); }

class CartellaTemporanea {
public:
    CartellaTemporanea();
    ~CartellaTemporanea();
    CartellaTemporanea(const CartellaTemporanea&) = delete;
    CartellaTemporanea& operator=(const CartellaTemporanea&) = delete;

    const std::filesystem::path& percorso() const { return m_percorso; }
    std::string testo() const { return utf8(m_percorso); }
    std::filesystem::path operator/(std::string_view parte) const { return m_percorso / percorsi::percorso_fs(parte); }

private:
    std::filesystem::path m_percorso;
};

// Sets (or, with nothing, unsets) a variable and puts the old value back at the end of the scope.
class VariabileTemporanea {
public:
    VariabileTemporanea(std::string nome, std::optional<std::string> valore);
    ~VariabileTemporanea();
    VariabileTemporanea(const VariabileTemporanea&) = delete;
    VariabileTemporanea& operator=(const VariabileTemporanea&) = delete;

private:
    std::string m_nome;
    std::optional<std::string> m_vecchio;
};

// A temporary home in dry-run mode: what the system keeps under the home lands in the folder, and
// there the system acts for real. A base of test fixtures, so that its members come first.
struct CasaProva {
    CartellaTemporanea casa;
    VariabileTemporanea home{"HOME", casa.testo()};
    VariabileTemporanea secco{"VRK_INSTALLER_DRY_RUN", "1"};
};

// A fresh folder that no rule counts as temporary: under /var/tmp, outside /tmp and the system's
// temporary folder (where a build folder, and so VRK_CARTELLA_BUILD, may lie). The caller removes it.
std::filesystem::path cartella_non_temporanea(std::string_view nome);

// The interface language for one scope, put back at its end.
class LinguaTemporanea {
public:
    explicit LinguaTemporanea(bool in_inglese) : m_prima(inglese()) { imposta_inglese(in_inglese); }
    ~LinguaTemporanea() { imposta_inglese(m_prima); }
    LinguaTemporanea(const LinguaTemporanea&) = delete;
    LinguaTemporanea& operator=(const LinguaTemporanea&) = delete;

private:
    bool m_prima;
};

void scrivi_file(const std::filesystem::path& percorso, std::string_view contenuto);
std::optional<std::string> leggi_file(const std::filesystem::path& percorso);
// A log larger than a read bound: `vuoti` zero bytes (a hole, so it takes no room on the disk), a
// line feed, then `coda`, the log's last lines.
void scrivi_log_oltre(const std::filesystem::path& percorso, std::uintmax_t vuoti, std::string_view coda);
// The same for a path given as UTF-8 text, as the modules hand paths around.
inline void scrivi_file(const std::string& percorso, std::string_view contenuto) {
    scrivi_file(percorsi::percorso_fs(percorso), contenuto);
}
inline void scrivi_file(const char* percorso, std::string_view contenuto) {
    scrivi_file(percorsi::percorso_fs(percorso), contenuto);
}
inline std::optional<std::string> leggi_file(const std::string& percorso) {
    return leggi_file(percorsi::percorso_fs(percorso));
}
inline std::optional<std::string> leggi_file(const char* percorso) { return leggi_file(percorsi::percorso_fs(percorso)); }

}  // namespace vrk::prova
