// A Windows file system in memory for the Windows flavour of the path rules: existing paths with
// their canonical spelling (looked up without regard to letter case), links to other places,
// names that exist but cannot be followed, and the text of a few files.
#pragma once

#include "app/chat/regole/scrittura.hpp"
#include "piattaforma/percorsi.hpp"

#include <map>
#include <set>
#include <string>

namespace vrk::chat::regole {

class DiscoFinto final : public Disco {
public:
    // The path and every folder above it exist, spelt as given.
    void aggiungi(const std::string& percorso) {
        auto parti = percorsi::windows::normalizza_percorso(percorso);
        while (!parti.empty()) {
            m_esistenti.emplace(chiave(parti), parti);
            const auto ultimo = parti.find_last_of('\\');
            if (ultimo == std::string::npos || parti.size() <= 3) break;
            parti.resize(ultimo == 2 ? 3 : ultimo);
        }
    }
    void collega(const std::string& collegamento, const std::string& destinazione) {
        aggiungi(destinazione);
        m_collegamenti.emplace(chiave(collegamento), destinazione);
    }
    void rompi(const std::string& percorso) { m_rotti.insert(chiave(percorso)); }
    void scrivi(const std::string& percorso, std::string contenuto) {
        aggiungi(percorso);
        m_file[chiave(percorso)] = std::move(contenuto);
    }

    Canonico canonico(const std::string& percorso, bool) const override {
        const auto k = chiave(percorso);
        if (m_rotti.contains(k)) return {Presenza::Irrisolvibile, {}};
        for (const auto& [collegamento, destinazione] : m_collegamenti) {
            if (k == collegamento) return {Presenza::Presente, destinazione};
            if (k.starts_with(collegamento + "\\")) return canonico(destinazione + percorso.substr(collegamento.size()), true);
        }
        const auto trovato = m_esistenti.find(k);
        if (trovato == m_esistenti.end()) return {Presenza::Assente, {}};
        return {Presenza::Presente, trovato->second};
    }

    std::optional<std::string> leggi(const std::string& percorso) const override {
        const auto trovato = m_file.find(chiave(percorso));
        if (trovato == m_file.end()) return std::nullopt;
        return trovato->second;
    }

private:
    static std::string chiave(const std::string& percorso) { return percorsi::windows::chiave_percorso(percorso); }

    std::map<std::string, std::string> m_esistenti;
    std::map<std::string, std::string> m_collegamenti;
    std::set<std::string> m_rotti;
    std::map<std::string, std::string> m_file;
};

}  // namespace vrk::chat::regole
