// A Windows file system in memory for the Windows flavour of the path rules: existing paths with
// their canonical spelling (looked up without regard to letter case), links to other places,
// names that exist but cannot be followed, and the text of a few files. What `aggiungi` names is
// a folder, what `scrivi` names a file.
#pragma once

#include "app/chat/regole/percorsi.hpp"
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
        m_nomi_collegamenti.emplace(chiave(collegamento), percorsi::windows::normalizza_percorso(collegamento));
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

    std::optional<TipoVoce> tipo(const std::string& percorso) const override {
        const auto k = chiave(percorso);
        if (m_rotti.contains(k) || m_collegamenti.contains(k)) return TipoVoce::Collegamento;
        for (const auto& [collegamento, destinazione] : m_collegamenti)
            if (k.starts_with(collegamento + "\\")) return tipo(destinazione + percorso.substr(collegamento.size()));
        if (m_file.contains(k)) return TipoVoce::File;
        if (m_esistenti.contains(k)) return TipoVoce::Cartella;
        return std::nullopt;
    }

    std::optional<Elenco> elenca(const std::string& cartella, std::size_t massimo) const override {
        const auto trovata = canonico(cartella, true);
        if (trovata.presenza != Presenza::Presente || tipo(trovata.percorso) != TipoVoce::Cartella) return std::nullopt;
        const auto sopra = chiave(trovata.percorso);
        Elenco elenco;
        const auto aggiungi_voce = [&](const std::string& k, const std::string& nome_intero) {
            const auto ultimo = k.find_last_of('\\');
            if (ultimo == std::string::npos || k.substr(0, ultimo == 2 ? 3 : ultimo) != sopra || k == sopra) return;
            if (elenco.voci.size() == massimo) {
                elenco.completo = false;
                return;
            }
            elenco.voci.push_back({nome_intero.substr(nome_intero.find_last_of('\\') + 1), *tipo(nome_intero)});
        };
        for (const auto& [k, spelling] : m_esistenti)
            if (!m_collegamenti.contains(k)) aggiungi_voce(k, spelling);
        for (const auto& [k, destinazione] : m_collegamenti) aggiungi_voce(k, m_nomi_collegamenti.at(k));
        return elenco;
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
    std::map<std::string, std::string> m_nomi_collegamenti;
    std::set<std::string> m_rotti;
    std::map<std::string, std::string> m_file;
};

}  // namespace vrk::chat::regole
