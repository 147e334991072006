// The folder's local Claude Code permissions, .claude/settings.local.json: from the chat only new
// precise permissions and new locks may be added, and everything else in the file stays as it was.
#include "app/chat/regole/interno.hpp"
#include "app/chat/regole/percorsi.hpp"

#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"
#include "piattaforma/unicode.hpp"

#include <algorithm>
#include <array>

namespace vrk::chat::regole {

namespace {

inline constexpr Testo titolo_permessi{"Claude vuole salvare dei permessi per questa cartella", "Claude wants to save permissions for this folder"};
inline constexpr Testo spiegazione_permessi{"Per questi comandi Claude non ti chiederà più il permesso, anche nel Terminale. Li togli quando vuoi.", "For these commands Claude won’t ask you again, in Terminal too. You can remove them any time."};
inline constexpr Testo permesso_rifiutato{"Questo permesso non si salva dalla chat: «{}». Solo comandi precisi a basso rischio; il resto si conferma volta per volta.", "This permission can’t be saved from the chat: “{}”. Only precise low-risk commands; everything else is confirmed each time."};

inline constexpr auto chiavi_permessi = std::to_array<std::string_view>({"allow", "deny", "ask"});
inline constexpr auto chiave_radice = std::to_array<std::string_view>({"permissions"});

// The text elements of permissions.<nome>, in order.
std::vector<std::string> elenco(const json& permessi, std::string_view nome) {
    std::vector<std::string> voci;
    if (!permessi.is_object()) return voci;
    const auto trovato = permessi.find(nome);
    if (trovato == permessi.end() || !trovato->is_array()) return voci;
    for (const auto& voce : *trovato)
        if (voce.is_string()) voci.push_back(voce.get<std::string>());
    return voci;
}

bool contiene(const std::vector<std::string>& voci, const std::string& voce) {
    return std::find(voci.begin(), voci.end(), voce) != voci.end();
}

const json& permessi_di(const json& impostazioni) {
    static const json vuoto = json::object();
    if (!impostazioni.is_object()) return vuoto;
    const auto trovato = impostazioni.find("permissions");
    return trovato != impostazioni.end() && trovato->is_object() ? *trovato : vuoto;
}

bool nome_mcp_di_lettura(std::string_view permesso) {
    if (!permesso.starts_with("mcp__")) return false;
    const bool caratteri = std::all_of(permesso.begin(), permesso.end(), [](char c) {
        return testo::e_lettera_ascii(c) || testo::e_cifra(c) || c == '-' || c == '_';
    });
    return caratteri && e_strumento_lettura(permesso) && !e_strumento_invio(permesso);
}

// A command is judged in the folder the permissions belong to: one whose file is a link out of
// it (chiavi -> ~/.ssh) is no low-risk read.
bool permesso_accettabile(std::string_view permesso, std::string_view cartella, std::string_view home) {
    if (permesso.size() <= 4) return false;
    if (auto comando = comando_di_regola(permesso)) return comando_a_basso_rischio(*comando, cartella, home);
    return nome_mcp_di_lettura(permesso);
}

std::optional<std::string> contenuto_nuovo(std::string_view attuale, std::string_view strumento, const json& ingresso) {
    if (strumento == "Edit") return applica_modifica(attuale, ingresso);
    if (strumento == "Write") {
        if (auto contenuto = campo_testo(ingresso, "content")) return std::string(*contenuto);
        return std::nullopt;
    }
    if (strumento != "MultiEdit" || !ingresso.is_object() || !ingresso.contains("edits") || !ingresso["edits"].is_array())
        return std::nullopt;
    std::string testo(attuale);
    for (const auto& modifica : ingresso["edits"]) {
        auto cambiato = applica_modifica(testo, modifica);
        if (!cambiato) return std::nullopt;
        testo = std::move(*cambiato);
    }
    return testo;
}

// Only permissions may change, and the existing locks stay.
bool cambia_solo_permessi(const json& vecchio, const json& nuovo) {
    if (!uguali_tranne(vecchio, nuovo, chiave_radice)) return false;
    if (const auto trovato = nuovo.find("permissions"); trovato != nuovo.end() && !trovato->is_null() && !trovato->is_object())
        return false;
    const auto& prima = permessi_di(vecchio);
    const auto& dopo = permessi_di(nuovo);
    if (!uguali_tranne(prima, dopo, chiavi_permessi)) return false;
    for (auto blocco : {"deny", "ask"}) {
        const auto nuovi = elenco(dopo, blocco);
        for (const auto& voce : elenco(prima, blocco))
            if (!contiene(nuovi, voce)) return false;
    }
    return true;
}

}  // namespace

bool uguali_tranne(const json& a, const json& b, std::span<const std::string_view> chiavi) {
    static const json vuoto = json::object();
    const json& x = a.is_object() ? a : vuoto;
    const json& y = b.is_object() ? b : vuoto;
    const auto esclusa = [&](const std::string& chiave) {
        return std::find(chiavi.begin(), chiavi.end(), chiave) != chiavi.end();
    };
    for (const auto& [chiave, valore] : x.items()) {
        if (esclusa(chiave)) continue;
        const auto altro = y.find(chiave);
        if (altro == y.end() || *altro != valore) return false;
    }
    for (const auto& [chiave, valore] : y.items())
        if (!esclusa(chiave) && !x.contains(chiave)) return false;
    return true;
}

DecisionePermesso valuta_permessi_locali(std::string_view attuale, std::string_view strumento, const json& ingresso,
                                         std::string_view cartella, std::string_view home) {
    const auto rifiuto_locali = [] { return Rifiuta{rifiuto("locali")}; };
    json vecchio = json::object();
    if (!testo::taglia(attuale).empty()) {
        auto letto = analizza_json(attuale);
        if (!letto || !letto->is_object()) return rifiuto_locali();
        vecchio = std::move(*letto);
    }
    const auto testo_nuovo = contenuto_nuovo(attuale, strumento, ingresso);
    if (!testo_nuovo) return rifiuto_locali();
    const auto nuovo = analizza_json(*testo_nuovo);
    if (!nuovo || !nuovo->is_object() || !cambia_solo_permessi(vecchio, *nuovo)) return rifiuto_locali();

    const auto permessi_vecchi = elenco(permessi_di(vecchio), "allow");
    std::vector<std::string> aggiunti;
    for (auto& permesso : elenco(permessi_di(*nuovo), "allow"))
        if (!contiene(permessi_vecchi, permesso)) aggiunti.push_back(std::move(permesso));
    if (aggiunti.empty()) return Consenti{};
    for (const auto& permesso : aggiunti)
        if (!permesso_accettabile(permesso, cartella, home)) return Rifiuta{riempi(permesso_rifiutato(), permesso)};
    return Chiedi{std::string(titolo_permessi()), std::string(spiegazione_permessi()), testo::unisci(aggiunti, "\n"), true};
}

DecisionePermesso chiedi_permessi_locali(std::string_view percorso, std::string_view strumento, const json& ingresso,
                                         std::string_view cartella, std::string_view home) {
    auto attuale = disco_locale().leggi(std::string(percorso));
    if (!attuale || !testo::utf8_valido(*attuale)) attuale.emplace();
    return valuta_permessi_locali(*attuale, strumento, ingresso, cartella, home);
}

}  // namespace vrk::chat::regole
