// A home with a work folder on the real disk for the rules' benchmarks, removed at the end of the
// run: home/ and home/sistema/ below a fresh temporary folder, its path already canonical.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace vrk::bench {

class CasaDiProva {
public:
    CasaDiProva() {
        std::string modello = (std::filesystem::temp_directory_path() / "vrk-bench-XXXXXX").string();
        if (!::mkdtemp(modello.data())) std::abort();
        m_radice = std::filesystem::canonical(modello);
        std::filesystem::create_directories(m_radice / "home/sistema");
    }
    ~CasaDiProva() {
        std::error_code ignorato;
        std::filesystem::remove_all(m_radice, ignorato);
    }
    CasaDiProva(const CasaDiProva&) = delete;
    CasaDiProva& operator=(const CasaDiProva&) = delete;

    std::string home() const { return (m_radice / "home").string(); }
    std::string cartella() const { return (m_radice / "home/sistema").string(); }
    std::filesystem::path in_cartella(const std::string& relativo) const { return m_radice / "home/sistema" / relativo; }

private:
    std::filesystem::path m_radice;
};

}  // namespace vrk::bench
