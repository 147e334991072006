// A small home on the real disk: the work folder, the reserved folders and a few links that lead
// out of the work folder, one of them dangling and one looping.
#pragma once

#include "supporto/supporto.hpp"

#include <filesystem>
#include <string>

namespace vrk::chat::regole {

class Albero {
public:
    Albero() {
        namespace fs = std::filesystem;
        fs::create_directories(m_radice / "home/sistema/.claude");
        fs::create_directories(m_radice / "home/Documenti");
        prova::scrivi_file(m_radice / "home/.ssh/id_ed25519", "chiave");
        prova::scrivi_file(m_radice / "home/dorvanta/telegram/config.env", "BOT_TOKEN=x");
        prova::scrivi_file(m_radice / "home/.config/dorvanta/segreti/gmail.json", "{}");
        prova::scrivi_file(m_radice / "home/.claude.json", "{}");
        prova::scrivi_file(m_radice / "home/Documenti/nota.txt", "nota");
        prova::scrivi_file(m_radice / "home/sistema/.env", "X=1");
        fs::create_symlink(m_radice / "home/.ssh/id_ed25519", m_radice / "home/sistema/chiave");
        fs::create_symlink(m_radice / "home/.ssh", m_radice / "home/sistema/ssh");
        fs::create_symlink(m_radice / "home/.ssh/nuova", m_radice / "home/sistema/rotto");
        fs::create_symlink(m_radice / "home/sistema/giro", m_radice / "home/sistema/giro");
        fs::create_symlink(m_radice / "home/.ssh/andata", m_radice / "home/.ssh/vecchia");
    }

    std::string home() const { return (m_radice / "home").string(); }
    std::string cartella() const { return (m_radice / "home/sistema").string(); }
    std::string in_home(std::string_view relativo) const { return home() + "/" + std::string(relativo); }
    std::string in_cartella(std::string_view relativo) const { return cartella() + "/" + std::string(relativo); }

private:
    prova::CartellaTemporanea m_radice;
};

}  // namespace vrk::chat::regole
