// The two kinds of file in the work folder's .claude that the chat may write, never silently and
// never in a way that widens Claude's powers: the customer's own skills and commands, and the
// folder's local Claude Code permissions.
#include "app/chat/regole/interno.hpp"
#include "app/chat/regole/scrittura.hpp"

#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"
#include "piattaforma/unicode.hpp"

#include <algorithm>
#include <array>

namespace vrk::chat::regole {

namespace {

inline constexpr Testo titolo_skill{"Claude vuole salvare una tua skill", "Claude wants to save a skill of yours"};
inline constexpr Testo spiegazione_skill{"È un file di istruzioni tuo: Claude lo seguirà quando lo richiami. Dì di sì se gliel'hai chiesto tu.", "It’s an instruction file of yours: Claude will follow it when you call it. Say yes if you asked for it."};
inline constexpr Testo titolo_permessi{"Claude vuole salvare dei permessi per questa cartella", "Claude wants to save permissions for this folder"};
inline constexpr Testo spiegazione_permessi{"Per questi comandi Claude non ti chiederà più il permesso, anche nel Terminale. Li togli quando vuoi.", "For these commands Claude won’t ask you again, in Terminal too. You can remove them any time."};
inline constexpr Testo permesso_rifiutato{"Questo permesso non si salva dalla chat: «{}». Solo comandi precisi a basso rischio; il resto si conferma volta per volta.", "This permission can’t be saved from the chat: “{}”. Only precise low-risk commands; everything else is confirmed each time."};

// Front-matter keys by which a skill would give itself permissions or automatic commands.
inline constexpr auto chiavi_vietate_skill =
    std::to_array<std::string_view>({"allowed-tools", "allowed_tools", "hooks", "permissionmode", "permission-mode"});

inline constexpr auto chiavi_permessi = std::to_array<std::string_view>({"allow", "deny", "ask"});
inline constexpr auto chiave_radice = std::to_array<std::string_view>({"permissions"});

constexpr std::size_t massimo_testo_skill = 600;

std::vector<std::string> testi_nuovi(const json& ingresso) {
    std::vector<std::string> testi;
    if (auto contenuto = campo_testo(ingresso, "content")) testi.emplace_back(*contenuto);
    if (auto nuovo = campo_testo(ingresso, "new_string")) testi.emplace_back(*nuovo);
    if (!ingresso.is_object() || !ingresso.contains("edits") || !ingresso["edits"].is_array()) return testi;
    for (const auto& modifica : ingresso["edits"])
        if (auto nuovo = campo_testo(modifica, "new_string")) testi.emplace_back(*nuovo);
    return testi;
}

std::optional<char32_t> esadecimale(std::string_view cifre) {
    char32_t valore = 0;
    for (char c : cifre) {
        const int cifra = testo::e_cifra(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (cifra < 0 || valore > 0x10FFFF) return std::nullopt;
        valore = valore * 16 + static_cast<char32_t>(cifra);
    }
    if (valore > 0x10FFFF || (valore >= 0xD800 && valore <= 0xDFFF)) return std::nullopt;
    return valore;
}

// A YAML key as it stands at the start of `t`: bare up to ":", or single- or double-quoted (with
// the escapes of double quotes read), then ":". Nothing when no ":" follows.
std::optional<std::string> chiave_yaml(std::string_view t) {
    std::string chiave;
    std::size_t i = 0;
    if (!t.empty() && (t[0] == '"' || t[0] == '\'')) {
        const char apice = t[0];
        for (i = 1; i < t.size() && t[i] != apice; ++i) {
            if (apice == '"' && t[i] == '\\' && i + 1 < t.size()) {
                const char dopo = t[++i];
                const std::size_t cifre = dopo == 'x' ? 2 : dopo == 'u' ? 4 : dopo == 'U' ? 8 : 0;
                if (cifre == 0 || i + cifre >= t.size()) {
                    chiave += dopo;
                    continue;
                }
                if (const auto codice = esadecimale(t.substr(i + 1, cifre))) {
                    testo::aggiungi_carattere(chiave, *codice);
                    i += cifre;
                } else {
                    chiave += dopo;
                }
                continue;
            }
            chiave += t[i];
        }
        if (i >= t.size()) return std::nullopt;
        ++i;
    } else {
        const auto fine = t.find(':');
        if (fine == std::string_view::npos) return std::nullopt;
        chiave = std::string(testo::taglia(t.substr(0, fine)));
        i = fine;
    }
    const auto resto = testo::taglia_inizio(t.substr(i));
    if (!resto.starts_with(':')) return std::nullopt;
    return unicode::minuscolo_completo(piega_larghezza(chiave));
}

bool chiave_vietata(std::string_view t) {
    t = testo::taglia_inizio(t);
    // A YAML tag (!!str) may stand before the key.
    if (t.starts_with('!')) t = testo::taglia_inizio(t.substr(std::min(t.find(' '), t.size())));
    const auto chiave = chiave_yaml(t);
    if (!chiave) return false;
    return std::find(chiavi_vietate_skill.begin(), chiavi_vietate_skill.end(), *chiave) != chiavi_vietate_skill.end();
}

// "? key": an explicit key, whose ":" comes on the next line.
bool chiave_esplicita_vietata(std::string_view riga) {
    riga = testo::taglia(riga);
    if (!riga.starts_with('?')) return false;
    auto chiave = testo::taglia(riga.substr(1));
    if (chiave.size() >= 2 && (chiave.front() == '"' || chiave.front() == '\'') && chiave.back() == chiave.front())
        chiave = chiave.substr(1, chiave.size() - 2);
    const auto minuscola = unicode::minuscolo_completo(piega_larghezza(chiave));
    return std::find(chiavi_vietate_skill.begin(), chiavi_vietate_skill.end(), minuscola) != chiavi_vietate_skill.end();
}

// A key may begin a line, or follow "{", "," or "?" in a flow mapping or an explicit key.
bool riga_vietata(std::string_view riga) {
    if (chiave_vietata(riga) || chiave_esplicita_vietata(riga)) return true;
    for (std::size_t i = 0; i < riga.size(); ++i)
        if ((riga[i] == '{' || riga[i] == ',' || riga[i] == '?') && chiave_vietata(riga.substr(i + 1))) return true;
    return false;
}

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

bool permesso_accettabile(std::string_view permesso) {
    if (permesso.size() <= 4) return false;
    if (auto comando = comando_di_regola(permesso)) return comando_a_basso_rischio(*comando);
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

std::optional<std::string> applica_modifica(std::string_view testo, const json& modifica) {
    const auto vecchio = campo_testo(modifica, "old_string");
    const auto nuovo = campo_testo(modifica, "new_string");
    if (!vecchio || vecchio->empty() || !nuovo) return std::nullopt;
    const auto primo = testo.find(*vecchio);
    if (primo == std::string_view::npos) return std::nullopt;
    const auto tutti = modifica.find("replace_all");
    if (tutti != modifica.end() && tutti->is_boolean() && tutti->get<bool>())
        return testo::sostituisci_tutto(testo, *vecchio, *nuovo);
    std::string uscita(testo.substr(0, primo));
    uscita.append(*nuovo);
    uscita.append(testo.substr(primo + vecchio->size()));
    return uscita;
}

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

DecisionePermesso chiedi_salva_skill(std::string_view relativo, const json& ingresso) {
    const auto unito = testo::unisci(testi_nuovi(ingresso), "\n");
    for (auto riga : testo::dividi(unito, '\n'))
        if (riga_vietata(riga)) return Rifiuta{rifiuto("skill")};
    return Chiedi{std::string(titolo_skill()), std::string(spiegazione_skill()),
                  std::string(relativo) + "\n\n" + std::string(testo::primi_caratteri(unito, massimo_testo_skill)), true};
}

DecisionePermesso valuta_permessi_locali(std::string_view attuale, std::string_view strumento, const json& ingresso) {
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
        if (!permesso_accettabile(permesso)) return Rifiuta{riempi(permesso_rifiutato(), permesso)};
    return Chiedi{std::string(titolo_permessi()), std::string(spiegazione_permessi()), testo::unisci(aggiunti, "\n"), true};
}

DecisionePermesso chiedi_permessi_locali(std::string_view percorso, std::string_view strumento, const json& ingresso) {
    auto attuale = disco_locale().leggi(std::string(percorso));
    if (!attuale || !testo::utf8_valido(*attuale)) attuale.emplace();
    return valuta_permessi_locali(*attuale, strumento, ingresso);
}

}  // namespace vrk::chat::regole
