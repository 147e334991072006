// The customer's own skills and commands in the work folder's .claude: instruction files that
// Claude follows later, so they may not give themselves permissions, hooks or a permission mode.
#include "app/chat/regole/interno.hpp"

#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"
#include "piattaforma/unicode.hpp"

#include <algorithm>
#include <array>

namespace vrk::chat::regole {

namespace {

inline constexpr Testo titolo_skill{"Claude vuole salvare una tua skill", "Claude wants to save a skill of yours"};
inline constexpr Testo spiegazione_skill{"È un file di istruzioni tuo: Claude lo seguirà quando lo richiami. Dì di sì se gliel'hai chiesto tu.", "It’s an instruction file of yours: Claude will follow it when you call it. Say yes if you asked for it."};
// Front-matter keys by which a skill would give itself permissions or automatic commands.
inline constexpr auto chiavi_vietate_skill =
    std::to_array<std::string_view>({"allowed-tools", "allowed_tools", "hooks", "permissionmode", "permission-mode"});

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

// In YAML a key may also follow "{", "," or "?" in a flow mapping or an explicit key.
bool riga_vietata(std::string_view riga) {
    if (chiave_vietata(riga) || chiave_esplicita_vietata(riga)) return true;
    for (std::size_t i = 0; i < riga.size(); ++i)
        if ((riga[i] == '{' || riga[i] == ',' || riga[i] == '?') && chiave_vietata(riga.substr(i + 1))) return true;
    return false;
}

// The file a request leaves: a Write's content, or the current text with the edits applied;
// nothing when that cannot be known.
std::optional<std::string> file_risultante(const json& ingresso, std::optional<std::string_view> attuale) {
    if (auto contenuto = campo_testo(ingresso, "content")) return std::string(*contenuto);
    if (!attuale) return std::nullopt;
    if (ingresso.is_object() && ingresso.contains("edits") && ingresso["edits"].is_array()) {
        std::string testo(*attuale);
        for (const auto& modifica : ingresso["edits"]) {
            auto cambiato = applica_modifica(testo, modifica);
            if (!cambiato) return std::nullopt;
            testo = std::move(*cambiato);
        }
        return testo;
    }
    return applica_modifica(*attuale, ingresso);
}

// The front matter: the lines between a first line "---" and the next "---" or "...", all the
// rest when it is not closed; empty when the file has none. Only there does Claude Code read keys.
std::vector<std::string_view> front_matter(std::string_view testo) {
    std::vector<std::string_view> righe;
    bool aperto = false;
    for (auto riga : testo::dividi(testo, '\n')) {
        const auto pulita = testo::taglia(riga);
        if (!aperto) {
            if (pulita.empty()) continue;
            if (pulita != "---") return righe;
            aperto = true;
            continue;
        }
        if (pulita == "---" || pulita == "...") return righe;
        righe.push_back(riga);
    }
    return righe;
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

DecisionePermesso chiedi_salva_skill(std::string_view relativo, const json& ingresso, std::optional<std::string_view> attuale) {
    const auto unito = testo::unisci(testi_nuovi(ingresso), "\n");
    for (auto riga : testo::dividi(unito, '\n'))
        if (chiave_vietata(riga)) return Rifiuta{rifiuto("skill")};
    // The other forms of a YAML key count only in the front matter: in the instructions below it,
    // "Ricorda, hooks: mai." is prose. An edit of a file that is not known may land in either.
    const auto risultante = file_risultante(ingresso, attuale);
    const auto righe = risultante ? front_matter(*risultante) : testo::dividi(unito, '\n');
    for (auto riga : righe)
        if (riga_vietata(riga)) return Rifiuta{rifiuto("skill")};
    return Chiedi{std::string(titolo_skill()), std::string(spiegazione_skill()),
                  std::string(relativo) + "\n\n" + std::string(testo::primi_caratteri(unito, massimo_testo_skill)), true};
}

}  // namespace vrk::chat::regole
