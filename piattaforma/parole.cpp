#include "piattaforma/parole.hpp"

#include "piattaforma/testo.hpp"
#include "piattaforma/unicode.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <vector>

namespace vrk::parole {

namespace {

constexpr auto parole_prima_del_mac = std::to_array<std::string_view>(
    {"a", "il", "al", "on", "sul", "dal", "del", "nel", "tuo", "the", "your", "this", "questo"});

struct Carattere {
    char32_t valore;
    std::size_t inizio;  // byte offset in the text
};

std::vector<Carattere> caratteri(std::string_view t) {
    std::vector<Carattere> tutti;
    for (std::size_t pos = 0; pos < t.size();) {
        const std::size_t inizio = pos;
        // A byte that is not UTF-8 stands for itself: it is neither a blank nor a letter.
        tutti.push_back({testo::leggi_carattere(t, pos).value_or(0xFFFD), inizio});
    }
    return tutti;
}

bool parola(char32_t c) { return c == U'_' || unicode::e_lettera_o_numero(c); }

// Whether the "Mac" at index i of the characters names the customer's computer.
bool e_il_computer(std::string_view t, const std::vector<Carattere>& cc, std::size_t i) {
    if (i == 0 || cc[i - 1].valore != U' ') return false;
    if (i + 3 < cc.size() && parola(cc[i + 3].valore)) return false;
    std::size_t fine = i;
    while (fine > 0 && cc[fine - 1].valore == U' ') --fine;
    std::size_t inizio = fine;
    while (inizio > 0 && unicode::e_lettera_o_numero(cc[inizio - 1].valore)) --inizio;
    if (inizio == fine) return false;
    const auto da = cc[inizio].inizio, a = cc[fine].inizio;
    const auto precedente = unicode::minuscolo(t.substr(da, a - da));
    return std::ranges::find(parole_prima_del_mac, precedente) != parole_prima_del_mac.end();
}

// clang-format off
constexpr auto tabella_pc = std::to_array<Frase>({
    // Starting again: the windows that hold a folder open belong to the computer's file manager.
    {"Chiudi le finestre del Finder che la mostrano", "Chiudi le finestre di Esplora file che la mostrano"},
    {"Close the Finder windows that show it", "Close the File Explorer windows that show it"},
    // The background services and the settings belong to the computer.
    {"Mac services", "PC services"},
    {"Mac settings", "PC settings"},
    // The chat's rules for Claude open by naming the computer the app runs on.
    {"chat dell'app per Mac «Velandrino VRK77»", "chat dell'app «Velandrino VRK77» per Windows"},
    {"chat of the Mac app «Velandrino VRK77»", "chat of the Windows app «Velandrino VRK77»"},
});

constexpr auto tabella_linux = std::to_array<Frase>({
    {"chat dell'app «Velandrino VRK77» per Windows", "chat dell'app «Velandrino VRK77» per Linux"},
    {"chat of the Windows app «Velandrino VRK77»", "chat of the Linux app «Velandrino VRK77»"},
    // The confirmation for Claude in the terminal: the shell's start files hold the PATH here.
    {"il terminale (PowerShell) non lo trova", "il terminale non lo trova"},
    {"the terminal (PowerShell) can’t find it", "the terminal can’t find it"},
    {"il PATH è l'elenco dei posti dove Windows cerca i comandi.", "il PATH è l'elenco dei posti dove il terminale cerca i comandi, e lo scrivo nei file di avvio della shell (.profile e .bashrc)."},
    {"the PATH is the list of places where Windows looks for commands.", "the PATH is the list of places where the terminal looks for commands, and I write it in the shell’s start files (.profile and .bashrc)."},
    {"Chiudi le finestre di Esplora file che la mostrano", "Chiudi le finestre del gestore dei file che la mostrano"},
    {"Close the File Explorer windows that show it", "Close the file manager windows that show it"},
});
// clang-format on

// At most this many worded texts are kept for the run; the constant texts are far fewer.
constexpr std::size_t massimo_fissi = 4096;

std::string sostituisci_frasi(std::string testo, std::span<const Frase> frasi) {
    for (const auto& frase : frasi) {
        for (auto pos = testo.find(frase.sorgente); pos != std::string::npos;
             pos = testo.find(frase.sorgente, pos + frase.resa.size()))
            testo.replace(pos, frase.sorgente.size(), frase.resa);
    }
    return testo;
}

bool contiene_una(std::string_view testo, std::span<const Frase> frasi) {
    return std::ranges::any_of(frasi, [&](const Frase& f) { return testo.find(f.sorgente) != std::string_view::npos; });
}

// Whether the host's wording may change the text: only a text that names the Mac or holds a phrase
// of the tables can.
bool da_cambiare(std::string_view testo) {
    return testo.find("Mac") != std::string_view::npos || contiene_una(testo, tabella_pc) ||
           contiene_una(testo, tabella_linux);
}

}  // namespace

std::string mac_in_pc(std::string_view t) {
    const auto cc = caratteri(t);
    std::string uscita;
    uscita.reserve(t.size());
    std::size_t copiato = 0;  // bytes of `t` already in the output
    for (std::size_t i = 0; i + 2 < cc.size(); ++i) {
        if (cc[i].valore != U'M' || cc[i + 1].valore != U'a' || cc[i + 2].valore != U'c') continue;
        if (!e_il_computer(t, cc, i)) continue;
        uscita.append(t.substr(copiato, cc[i].inizio - copiato));
        uscita.append("PC");
        copiato = cc[i].inizio + 3;
        i += 2;
    }
    uscita.append(t.substr(copiato));
    return uscita;
}

std::span<const Frase> frasi_pc() noexcept { return tabella_pc; }
std::span<const Frase> frasi_linux() noexcept { return tabella_linux; }

namespace windows {
std::string del_computer(std::string_view testo) { return mac_in_pc(sostituisci_frasi(std::string(testo), tabella_pc)); }
}  // namespace windows

namespace posix {
std::string del_computer(std::string_view testo) { return sostituisci_frasi(windows::del_computer(testo), tabella_linux); }
}  // namespace posix

std::string_view del_computer_fisso(std::string_view testo) {
    if (!da_cambiare(testo)) return testo;
    static std::mutex guardia;
    // A map's values never move, so a view of one stays valid while others are added.
    static std::map<std::string, std::string, std::less<>> fissi;
    const std::lock_guard blocca(guardia);
    if (const auto trovato = fissi.find(testo); trovato != fissi.end()) return trovato->second;
    if (fissi.size() >= massimo_fissi) return testo;
    return fissi.emplace(std::string(testo), del_computer(testo)).first->second;
}

}  // namespace vrk::parole
