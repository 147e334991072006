#include "app/aggiornamento/aggiornamento.hpp"

#include "app/comune/programmi.hpp"
#include "piattaforma/testo.hpp"

#include <algorithm>
#include <charconv>

namespace vrk::aggiornamento {

namespace {

constexpr std::size_t massimo_rigorosa = 24;
constexpr std::size_t massimo_etichetta = 20;
constexpr std::size_t cifre_parte = 6;

bool carattere_etichetta(char c) { return testo::e_lettera_ascii(c) || testo::e_cifra(c) || c == '.'; }

bool solo_cifre(std::string_view t, std::size_t massimo) {
    return !t.empty() && t.size() <= massimo && std::all_of(t.begin(), t.end(), testo::e_cifra);
}

// The dot-separated numbers, `minimo` to `massimo` parts of 1 to 6 digits each.
std::optional<std::array<std::uint32_t, 4>> leggi_numeri(std::string_view t, std::size_t minimo, std::size_t massimo) {
    const auto parti = testo::dividi(t, '.');
    if (parti.size() < minimo || parti.size() > massimo) return std::nullopt;
    std::array<std::uint32_t, 4> numeri{};
    for (std::size_t i = 0; i < parti.size(); ++i) {
        if (!solo_cifre(parti[i], cifre_parte)) return std::nullopt;
        std::from_chars(parti[i].data(), parti[i].data() + parti[i].size(), numeri[i]);
    }
    return numeri;
}

}  // namespace

std::optional<Versione> leggi_versione(std::string_view t) {
    t = testo::taglia(t);
    if (t.starts_with('v')) t.remove_prefix(1);
    t = t.substr(0, t.find('+'));
    Versione versione;
    if (const auto trattino = t.find('-'); trattino != std::string_view::npos) {
        const auto etichetta = t.substr(trattino + 1);
        if (etichetta.empty() || !std::all_of(etichetta.begin(), etichetta.end(), carattere_etichetta)) return std::nullopt;
        versione.etichetta = std::string(etichetta);
        t = t.substr(0, trattino);
    }
    const auto numeri = leggi_numeri(t, 1, 4);
    if (!numeri) return std::nullopt;
    versione.numeri = *numeri;
    return versione;
}

bool versione_rigorosa(std::string_view t) {
    if (t.size() > massimo_rigorosa || t.starts_with('v') || t.find('+') != std::string_view::npos) return false;
    const auto trattino = t.find('-');
    if (trattino != std::string_view::npos) {
        const auto etichetta = t.substr(trattino + 1);
        if (etichetta.empty() || etichetta.size() > massimo_etichetta) return false;
        if (!std::all_of(etichetta.begin(), etichetta.end(), carattere_etichetta)) return false;
        if (etichetta.front() == '.' || etichetta.back() == '.' || etichetta.find("..") != std::string_view::npos) return false;
    }
    return leggi_numeri(t.substr(0, trattino), 3, 4) && leggi_versione(t);
}

Confronto confronta_versioni(std::string_view a, std::string_view b) {
    const auto va = leggi_versione(a);
    const auto vb = leggi_versione(b);
    if (!va || !vb) return Confronto::NonConfrontabili;
    if (va->numeri != vb->numeri) return va->numeri > vb->numeri ? Confronto::Maggiore : Confronto::Minore;
    if (va->etichetta == vb->etichetta) return Confronto::Uguale;
    if (!va->etichetta) return Confronto::Maggiore;
    if (!vb->etichetta) return Confronto::Minore;
    return *va->etichetta > *vb->etichetta ? Confronto::Maggiore : Confronto::Minore;
}

std::string versione_attuale() {
    if (auto prova = comune::variabile_di_prova_piena("VRK77_AGGIORNA_ATTUALE"); prova && leggi_versione(*prova))
        return std::move(*prova);
    return std::string(versione_costruita);
}

}  // namespace vrk::aggiornamento
