// Checks of what the customer chose or typed on the Google pages, before anything reaches the
// module.
#include "app/collegamenti/collegamenti.hpp"
#include "app/collegamenti/google.hpp"

#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"
#include "piattaforma/unicode.hpp"

#include <algorithm>
#include <array>

namespace vrk::collegamenti {

namespace {

// Counted in bytes once spaces and the euro sign are gone. It also keeps the sums in centesimi far
// from 64-bit overflow, since twelve digits give at most about 10^14 cents.
constexpr std::size_t massimo_importo = 12;
// In cents, so 100000 euros; the limit itself is still accepted.
constexpr std::uint64_t massimo_centesimi = 100000 * 100;
constexpr std::size_t massimo_sito = 200;
constexpr std::size_t massimo_token = 100;
// Word that stands for "no value" in the account, property and site checks below. It must match
// exactly, in lower case and without spaces around it.
constexpr std::string_view nessuno = "nessuno";
constexpr std::string_view euro = "\u20AC";

struct Livello {
    std::string_view codice;
    Testo testo;
};
constexpr auto livelli = std::to_array<Livello>({
    {"L1", {"solo pause e riduzioni", "only pauses and reductions"}},
    {"L2", {"anche aumenti, ognuno con il tuo ok", "increases too, each with your ok"}},
});

// True for an empty text as well, so the callers here also check the length.
bool solo_cifre(std::string_view t) { return std::all_of(t.begin(), t.end(), testo::e_cifra); }

bool e_esadecimale_minuscola(char c) { return testo::e_cifra(c) || (c >= 'a' && c <= 'f'); }

// No white space and no control character anywhere; invalid UTF-8 counts as neither allowed.
bool senza_spazi_ne_controlli(std::string_view t) {
    // The loop has no increment because leggi_carattere moves pos past the character it reads.
    for (std::size_t pos = 0; pos < t.size();) {
        const auto c = testo::leggi_carattere(t, pos);
        if (!c || testo::e_spazio(*c) || *c < 0x20 || (*c >= 0x7F && *c <= 0x9F)) return false;
    }
    return true;
}

// An amount of at most two decimals as cents; its text has already been checked.
std::uint64_t centesimi(std::string_view importo) {
    const auto punto = importo.find('.');
    // Without a point, punto is npos and substr takes the whole text.
    const auto intera = importo.substr(0, punto);
    std::string decimali = punto == std::string_view::npos ? "" : std::string(importo.substr(punto + 1));
    // Pads to two digits so that tenths count as tens of cents: "12.5" has decimals "5", then
    // "50", and gives 1250. A whole amount gets "00".
    decimali.resize(2, '0');
    std::uint64_t valore = 0;
    for (char c : intera) valore = valore * 10 + static_cast<std::uint64_t>(c - '0');
    return valore * 100 + static_cast<std::uint64_t>((decimali[0] - '0') * 10 + (decimali[1] - '0'));
}

}  // namespace

// Returns the amount as text with a point, not as cents: "12,50 €" becomes "12.50". The digits are
// kept as typed, and the cents serve only for the range check.
std::optional<std::string> leggi_euro(std::string_view t) {
    t = testo::taglia(t);
    while (t.ends_with(euro)) t.remove_suffix(euro.size());
    // Trims again because removing the sign can leave the space that stood before it. Commas
    // become points here, so the checks below know a single separator.
    const std::string importo = testo::sostituisci_tutto(testo::taglia(t), ",", ".");
    if (importo.empty() || importo.size() > massimo_importo) return std::nullopt;
    // Refuses amounts with both a thousands and a decimal separator, such as "1.000,50".
    if (std::count(importo.begin(), importo.end(), '.') > 1) return std::nullopt;
    if (!std::all_of(importo.begin(), importo.end(), [](char c) { return testo::e_cifra(c) || c == '.'; }))
        return std::nullopt;
    if (const auto punto = importo.find('.'); punto != std::string::npos) {
        const auto decimali = importo.size() - punto - 1;
        // One or two decimals, so "5," is refused, and "1.000" is refused too instead of being
        // read as one euro.
        if (decimali < 1 || decimali > 2) return std::nullopt;
    }
    const auto valore = centesimi(importo);
    if (valore == 0 || valore > massimo_centesimi) return std::nullopt;
    return importo;
}

std::string mostra_euro(std::string_view importo) {
    if (inglese()) return std::string(importo) + " euros";
    return testo::sostituisci_tutto(importo, ".", ",") + " euro";
}

// The shape is eight digits, six digits and six lower-case hexadecimal characters, joined by
// hyphens, as in "12345678-123456-0a1b2c". The length is tested first because the fixed positions
// are read right after it.
bool id_proposta_valido(std::string_view id) {
    if (id.size() != 22 || id[8] != '-' || id[15] != '-') return false;
    return solo_cifre(id.substr(0, 8)) && solo_cifre(id.substr(9, 6)) &&
           std::all_of(id.begin() + 16, id.end(), e_esadecimale_minuscola);
}

// Starts from the built-in text and replaces it only in Italian, when the steps file has a field
// with id "livello" offering a choice of the same value. A level found in neither place gives an
// empty text.
std::string testo_livello(const std::optional<json>& passi, std::string_view livello) {
    std::string predefinito;
    for (const auto& l : livelli)
        if (l.codice == livello) predefinito = std::string(l.testo());
    if (inglese() || !passi) return predefinito;
    const json* modifiche = membro(*passi, "modifiche");
    const json* campi = modifiche ? membro(*modifiche, "campi") : nullptr;
    if (!campi || !campi->is_array()) return predefinito;
    const auto campo = std::find_if(campi->begin(), campi->end(), [](const json& c) {
        const json* id = membro(c, "id");
        return id && *id == "livello";
    });
    if (campo == campi->end()) return predefinito;
    const json* scelte = membro(*campo, "scelte");
    if (!scelte || !scelte->is_array()) return predefinito;
    for (const auto& scelta : *scelte) {
        const json* valore = membro(scelta, "valore");
        const json* testo_scelta = membro(scelta, "testo");
        if (valore && *valore == livello && testo_scelta && testo_scelta->is_string()) return testo_scelta->get<std::string>();
    }
    return predefinito;
}

// After the read, pos is the byte length of the first character, so an accented initial of several
// bytes is converted whole. An empty text or one that starts with invalid UTF-8 comes back
// unchanged.
std::string minuscola_iniziale(std::string_view t) {
    std::size_t pos = 0;
    if (t.empty() || !testo::leggi_carattere(t, pos)) return std::string(t);
    return unicode::minuscolo_completo(t.substr(0, pos)) + std::string(t.substr(pos));
}

// Spaces and hyphens are dropped wherever they stand, so "123-456-7890" gives "1234567890". Other
// characters are kept on purpose, so that they fail the digit check.
std::optional<std::string> numero_ads(std::string_view t) {
    if (t == nessuno) return std::string(nessuno);
    std::string cifre;
    for (char c : t)
        if (c != ' ' && c != '-') cifre += c;
    if (cifre.size() != 10 || !solo_cifre(cifre)) return std::nullopt;
    return cifre;
}

bool proprieta_analytics_valida(std::string_view t) {
    return t == nessuno || (t.size() >= 4 && t.size() <= 15 && solo_cifre(t));
}

bool sito_valido(std::string_view t) {
    if (t == nessuno) return true;
    const bool schema = t.starts_with("https://") || t.starts_with("http://") || t.starts_with("sc-domain:");
    // The limit counts bytes, and the character scan runs last, on a text already known to be
    // short.
    return schema && t.size() <= massimo_sito && senza_spazi_ne_controlli(t);
}

bool token_valido(std::string_view t) {
    return !t.empty() && t.size() <= massimo_token && senza_spazi_ne_controlli(t);
}

bool url_autorizzazione_valido(std::string_view indirizzo, std::optional<std::string_view> base) {
    return indirizzo_accesso_valido(indirizzo, inizio_google, base);
}

}  // namespace vrk::collegamenti
