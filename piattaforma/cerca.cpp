#include "piattaforma/cerca.hpp"

#include "piattaforma/testo.hpp"

#include <algorithm>

namespace vrk::cerca {

namespace {

std::string_view togli_ai_bordi(std::string_view t, std::string_view caratteri) {
    while (!t.empty() && caratteri.find(t.front()) != std::string_view::npos) t.remove_prefix(1);
    while (!t.empty() && caratteri.find(t.back()) != std::string_view::npos) t.remove_suffix(1);
    return t;
}

bool ha_controllo(std::string_view t) {
    for (std::size_t pos = 0; pos < t.size();) {
        const auto c = testo::leggi_carattere(t, pos);
        if (c && (*c < 32 || (*c >= 127 && *c <= 159))) return true;
    }
    return false;
}

// The value of the first "prefix =" line of an npm configuration text, or nothing.
std::optional<std::string_view> valore_prefisso(std::string_view npmrc) {
    for (auto riga : testo::righe(npmrc)) {
        riga = testo::taglia(riga);
        if (!riga.starts_with("prefix")) continue;
        auto resto = testo::taglia_inizio(riga.substr(6));
        if (!resto.starts_with('=')) continue;
        return togli_ai_bordi(testo::taglia(resto.substr(1)), "'\"");
    }
    return std::nullopt;
}

std::string espandi_prefisso(std::string_view valore, const AmbienteUtente& a) {
    auto t = testo::sostituisci_tutto(valore, "${HOME}", a.home);
    t = testo::sostituisci_tutto(t, "$HOME", a.home);
    if (t.starts_with("~/") || t.starts_with("~\\")) t = a.home + t.substr(1);
    t = testo::sostituisci_tutto(t, "${APPDATA}", a.appdata);
    t = testo::sostituisci_tutto(t, "${LOCALAPPDATA}", a.localappdata);
    t = testo::sostituisci_tutto(t, "${USERPROFILE}", a.home);
    return t;
}

template <class Normalizza, class Assoluto>
std::optional<std::string> prefisso(const AmbienteUtente& a, std::string_view npmrc, Normalizza normalizza,
                                    Assoluto assoluto) {
    const auto valore = valore_prefisso(npmrc);
    if (!valore) return std::nullopt;
    auto normale = normalizza(espandi_prefisso(*valore, a));
    if (!assoluto(normale) || normale.find("..") != std::string::npos || normale.size() > 299 ||
        ha_controllo(normale))
        return std::nullopt;
    return normale;
}

// Each PATH entry trimmed of white space and then of double quotes; empty entries skipped.
std::vector<std::string> voci_path(std::string_view path, char separatore) {
    std::vector<std::string> voci;
    for (auto pezzo : testo::dividi(path, separatore)) {
        auto voce = togli_ai_bordi(testo::taglia(pezzo), "\"");
        if (!voce.empty()) voci.emplace_back(voce);
    }
    return voci;
}

// Normalises every entry, drops those that are not absolute and keeps the first of equal keys.
template <class Normalizza, class Assoluto, class Chiave>
std::vector<std::string> pulisci_elenco(const std::vector<std::string>& voci, Normalizza normalizza,
                                        Assoluto assoluto, Chiave chiave) {
    std::vector<std::string> tenute, chiavi;
    for (const auto& voce : voci) {
        auto normale = normalizza(voce);
        if (!assoluto(normale)) continue;
        auto k = chiave(normale);
        if (std::find(chiavi.begin(), chiavi.end(), k) != chiavi.end()) continue;
        chiavi.push_back(std::move(k));
        tenute.push_back(std::move(normale));
    }
    return tenute;
}

std::string_view senza_bom(std::string_view riga) {
    while (riga.starts_with("\xEF\xBB\xBF")) riga.remove_prefix(3);
    return riga;
}

}  // namespace

namespace windows {

namespace pw = percorsi::windows;

std::optional<std::string> prefisso_npm(const AmbienteUtente& a, std::string_view npmrc) {
    return prefisso(a, npmrc, pw::normalizza_percorso, pw::e_assoluto);
}

std::vector<std::string> cartelle_node(const AmbienteUtente& a, std::optional<std::string_view> npmrc) {
    std::vector<std::string> voci = {
        a.home + "\\.local\\bin",
        a.appdata + "\\npm",
        a.localappdata + "\\Microsoft\\WinGet\\Links",
        a.programfiles + "\\nodejs",
    };
    for (auto& voce : voci_path(a.path, ';')) voci.push_back(std::move(voce));
    for (auto voce : {a.home + "\\.claude\\local", a.home + "\\.bun\\bin", a.localappdata + "\\Volta\\bin",
                      a.localappdata + "\\pnpm", a.home + "\\scoop\\shims", a.localappdata + "\\mise\\shims",
                      a.appdata + "\\nvm", std::string("C:\\nvm4w\\nodejs")})
        voci.push_back(std::move(voce));
    if (npmrc && !npmrc->empty())
        if (auto p = prefisso_npm(a, *npmrc)) voci.push_back(std::move(*p));
    return pulisci_elenco(voci, pw::normalizza_percorso, pw::e_assoluto, pw::chiave_percorso);
}

bool e_alias_python_store(std::string_view percorso) {
    const auto parti = pw::componenti_percorso(percorso);
    const std::size_t n = parti.size();
    return n >= 3 && parti[n - 3] == "microsoft" && parti[n - 2] == "windowsapps" &&
           parti[n - 1].starts_with("python");
}

std::vector<std::string> candidati_programma(std::string_view nome, const AmbienteUtente& a,
                                             std::optional<std::string_view> npmrc) {
    std::vector<std::string> candidati;
    const std::string nomi[] = {std::string(nome) + ".exe", std::string(nome) + ".cmd",
                                std::string(nome) + ".bat"};
    for (const auto& cartella : cartelle_node(a, npmrc))
        for (const auto& n : nomi) {
            auto candidato = pw::unisci_percorso(cartella, {n});
            if (!e_alias_python_store(candidato)) candidati.push_back(std::move(candidato));
        }
    return candidati;
}

std::optional<std::string> primo_percorso_valido(std::string_view t) {
    for (auto riga : testo::righe(t)) {
        riga = testo::taglia(senza_bom(testo::taglia(riga)));
        if (riga.size() >= 3 && riga.size() <= 399 && pw::e_assoluto(riga) && !e_alias_python_store(riga))
            return pw::normalizza_percorso(riga);
    }
    return std::nullopt;
}

std::string componi_path(const std::vector<std::string>& cartelle, std::string_view extra) {
    auto parti = cartelle;
    if (!extra.empty()) parti.emplace_back(extra);
    return testo::unisci(parti, ";");
}

}  // namespace windows

namespace posix {

namespace pp = percorsi::posix;

std::optional<std::string> prefisso_npm(const AmbienteUtente& a, std::string_view npmrc) {
    return prefisso(a, npmrc, pp::normalizza_percorso, pp::e_assoluto);
}

std::vector<std::string> cartelle_node(const AmbienteUtente& a, std::optional<std::string_view> npmrc) {
    std::vector<std::string> voci;
    if (!a.home.empty()) voci.push_back(a.home + "/.local/bin");
    for (auto& voce : voci_path(a.path, ':')) voci.push_back(std::move(voce));
    if (!a.home.empty())
        for (auto voce : {a.home + "/.claude/local", a.home + "/.bun/bin", a.home + "/.volta/bin"})
            voci.push_back(std::move(voce));
    if (!a.localappdata.empty())
        for (auto voce : {a.localappdata + "/pnpm", a.localappdata + "/mise/shims"}) voci.push_back(std::move(voce));
    voci.emplace_back("/usr/local/bin");
    voci.emplace_back("/usr/bin");
    // npm puts the programs of global packages in the prefix's bin folder on POSIX systems.
    if (npmrc && !npmrc->empty())
        if (auto p = prefisso_npm(a, *npmrc)) voci.push_back(pp::unisci_percorso(*p, {"bin"}));
    return pulisci_elenco(voci, pp::normalizza_percorso, pp::e_assoluto, pp::chiave_percorso);
}

std::vector<std::string> candidati_programma(std::string_view nome, const AmbienteUtente& a,
                                             std::optional<std::string_view> npmrc) {
    std::vector<std::string> candidati;
    for (const auto& cartella : cartelle_node(a, npmrc)) candidati.push_back(pp::unisci_percorso(cartella, {nome}));
    return candidati;
}

std::optional<std::string> primo_percorso_valido(std::string_view t) {
    for (auto riga : testo::righe(t)) {
        riga = testo::taglia(senza_bom(testo::taglia(riga)));
        if (riga.size() >= 2 && riga.size() <= 399 && pp::e_assoluto(riga)) return pp::normalizza_percorso(riga);
    }
    return std::nullopt;
}

std::string componi_path(const std::vector<std::string>& cartelle, std::string_view extra) {
    auto parti = cartelle;
    if (!extra.empty()) parti.emplace_back(extra);
    return testo::unisci(parti, ":");
}

}  // namespace posix

}  // namespace vrk::cerca
