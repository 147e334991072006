#include "app/comune/cartella.hpp"

#include "app/comune/file.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace vrk::comune {

namespace {

enum class Messaggio { M1, M2, M3, M4, M5, M6 };

constexpr auto messaggi = std::to_array<Testo>({
    {"La cartella deve essere un percorso completo.", "The folder must be a full path."},
    {"Percorso non valido.", "This path isn’t valid."},
    {"Scegli una cartella dentro la tua home, non la home stessa.", "Choose a folder inside your home folder, not the home folder itself."},
    {"Non posso installare in {}.", "I can’t install in {}."},
    {"Scegli una cartella normale, per esempio dentro Documenti.", "Choose a regular folder, for example inside Documents."},
    {"A secco accetto solo cartelle sotto HOME.", "A secco accetto solo cartelle sotto HOME."},
});

std::unexpected<Errore> rifiuto(Messaggio m, std::string_view cartella_sistema = {}) {
    auto testo_messaggio = std::string(messaggi[static_cast<std::size_t>(m)]());
    if (m == Messaggio::M4) testo_messaggio = testo::sostituisci_tutto(testo_messaggio, "{}", cartella_sistema);
    return errore(TipoErrore::Argomenti, std::move(testo_messaggio));
}

constexpr auto nomi_dispositivi = std::to_array<std::string_view>({
    "con", "prn", "aux", "nul",
    "com1", "com2", "com3", "com4", "com5", "com6", "com7", "com8", "com9",
    "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9",
});

// One component of the folder: no character Windows refuses in a name, no control character, no
// reserved device name (before any extension), no trailing dot or space. Kept on POSIX systems as
// well, so that a work folder can be copied to any system the customer uses.
bool pezzo_valido(std::string_view pezzo) {
    for (std::size_t pos = 0; pos < pezzo.size();) {
        const auto c = testo::leggi_carattere(pezzo, pos);
        if (!c) return false;
        if (*c < 0x20 || (*c >= 0x7F && *c <= 0x9F)) return false;
        switch (*c) {
        case '<': case '>': case ':': case '"': case '|': case '?': case '*':
            return false;
        default:
            break;
        }
    }
    const auto radice = testo::minuscolo_ascii(pezzo.substr(0, pezzo.find('.')));
    for (auto nome : nomi_dispositivi)
        if (radice == nome) return false;
    return pezzo.empty() || (pezzo.back() != '.' && pezzo.back() != ' ');
}

// Steps 6 and 7 of both flavours: no ".." anywhere, then every piece after the first (the drive,
// or the empty text before the POSIX root) checked on its own.
bool pezzi_validi(std::string_view normalizzato, char separatore) {
    const auto pezzi = testo::dividi(normalizzato, separatore);
    for (auto pezzo : pezzi)
        if (pezzo == "..") return false;
    for (std::size_t i = 1; i < pezzi.size(); ++i)
        if (!pezzo_valido(pezzi[i])) return false;
    return true;
}

// `dentro_cartella` over components already split: the folder's own are split once per call.
bool dentro(const std::vector<std::string>& percorso, const std::vector<std::string>& cartella) {
    if (cartella.empty() || percorso.size() < cartella.size()) return false;
    return std::equal(cartella.begin(), cartella.end(), percorso.begin());
}

// The same for a POSIX folder given as text, walked piece by piece without copying: the system
// folders are many and this runs before every command.
bool dentro_posix(const std::vector<std::string>& percorso, std::string_view cartella) {
    std::size_t i = 0;
    while (!cartella.empty()) {
        const auto fine = std::min(cartella.find('/'), cartella.size());
        const auto pezzo = cartella.substr(0, fine);
        cartella.remove_prefix(std::min(fine + 1, cartella.size()));
        if (pezzo.empty() || pezzo == ".") continue;
        if (i >= percorso.size() || percorso[i] != pezzo) return false;
        ++i;
    }
    return i > 0;
}

std::optional<std::string> cartella_da_file(const std::optional<std::string>& file_impostazioni, auto valida) {
    if (!file_impostazioni) return std::nullopt;
    const auto impostazioni = leggi_json(*file_impostazioni);
    const json* voce = membro(impostazioni, "cartella");
    if (!voce || !voce->is_string()) return std::nullopt;
    auto accettata = valida(voce->get_ref<const std::string&>(), e_a_secco());
    if (!accettata) return std::nullopt;
    return *std::move(accettata);
}

}  // namespace

namespace windows {

namespace pw = percorsi::windows;

Esito<std::string> valida_cartella(std::string_view cartella, std::string_view home, bool a_secco,
                                   const percorsi::AmbienteUtente& ambiente) {
    const auto t = testo::taglia(cartella);
    if (t.size() < 2) return rifiuto(Messaggio::M1);
    if (t.starts_with("\\\\") || t.starts_with("//")) return rifiuto(Messaggio::M1);
    if (t.size() == 2 || !testo::e_lettera_ascii(t[0]) || t[1] != ':' || (t[2] != '\\' && t[2] != '/'))
        return rifiuto(Messaggio::M1);

    auto p = pw::normalizza_percorso(t);
    if (!pezzi_validi(p, '\\')) return rifiuto(Messaggio::M2);

    const auto componenti = pw::componenti_percorso(p);
    if (componenti.size() <= 2) return rifiuto(Messaggio::M3);
    if (componenti == pw::componenti_percorso(home)) return rifiuto(Messaggio::M3);

    for (const auto* sistema : {&ambiente.systemroot, &ambiente.programfiles, &ambiente.programfiles_x86,
                                &ambiente.programdata}) {
        if (sistema->empty()) continue;
        if (dentro(componenti, pw::componenti_percorso(*sistema)))
            return rifiuto(Messaggio::M4, pw::normalizza_percorso(*sistema));
    }
    for (auto riservata : {"AppData", ".claude"})
        if (dentro(componenti, pw::componenti_percorso(pw::unisci_percorso(home, {riservata}))))
            return rifiuto(Messaggio::M5);

    if (a_secco && !dentro(componenti, pw::componenti_percorso(home))) return rifiuto(Messaggio::M6);
    if (testo::conta_caratteri(p) > 120) return rifiuto(Messaggio::M2);
    return p;
}

// FIXME: links and junctions are not followed here yet; the Windows build needs its own
// resolver, as the POSIX flavour has.
Esito<std::string> valida_cartella(std::string_view cartella, std::string_view home, bool a_secco) {
    return valida_cartella(cartella, home, a_secco, pw::cartelle_con_home(std::string(home)));
}

std::optional<std::string> cartella_salvata(const std::optional<std::string>& file_impostazioni,
                                            std::string_view home) {
    return cartella_da_file(file_impostazioni, [&](std::string_view cartella, bool a_secco) {
        return valida_cartella(cartella, home, a_secco);
    });
}

}  // namespace windows

namespace posix {

namespace pp = percorsi::posix;

namespace {

// Where the folder lies: the system folders, the root and a folder directly in it (/Lavoro, as a
// drive root and C:\Lavoro on Windows), the home itself, the home's reserved folders and, in
// dry-run mode, anything outside the home. The system folders come first: most of them lie
// directly in the root, and "/etc" is refused for being a system folder, not for not being the
// home.
Esito<> giudica_posto(const std::vector<std::string>& componenti, const std::vector<std::string>& componenti_home,
                      bool a_secco, const percorsi::AmbienteUtente& ambiente) {
    for (const auto& sistema : pp::cartelle_sistema(ambiente))
        if (dentro_posix(componenti, sistema)) return rifiuto(Messaggio::M4, sistema);
    if (componenti.size() <= 1) return rifiuto(Messaggio::M3);
    if (componenti == componenti_home) return rifiuto(Messaggio::M3);

    for (auto riservata : pp::cartelle_sensibili) {
        auto sotto = componenti_home;
        sotto.emplace_back(riservata);
        if (dentro(componenti, sotto)) return rifiuto(Messaggio::M5);
    }

    if (a_secco && !dentro(componenti, componenti_home)) return rifiuto(Messaggio::M6);
    return {};
}

}  // namespace

Esito<std::string> valida_cartella(std::string_view cartella, std::string_view home, bool a_secco,
                                   const percorsi::AmbienteUtente& ambiente) {
    const auto t = testo::taglia(cartella);
    // A path must be absolute; a leading "//" has a meaning of its own to POSIX (and to the
    // Windows habit of network shares), so it is refused like the network paths there.
    if (t.empty() || t.front() != '/' || t.starts_with("//")) return rifiuto(Messaggio::M1);

    auto p = pp::normalizza_percorso(t);
    if (!pezzi_validi(p, '/')) return rifiuto(Messaggio::M2);
    PROVA(giudica_posto(pp::componenti_percorso(p), pp::componenti_percorso(home), a_secco, ambiente));
    if (testo::conta_caratteri(p) > 120) return rifiuto(Messaggio::M2);
    return p;
}

Esito<std::string> valida_cartella(std::string_view cartella, std::string_view home, bool a_secco,
                                   const percorsi::AmbienteUtente& ambiente,
                                   std::optional<std::string> (*risolvi)(std::string_view)) {
    PROVA_ASSEGNA(p, valida_cartella(cartella, home, a_secco, ambiente));
    // The text said where the folder is; the disk says where it leads. Everything the chat and
    // the commands write "inside" it lands there.
    const auto reale = risolvi(p);
    if (!reale) return rifiuto(Messaggio::M2);
    const auto componenti = pp::componenti_percorso(*reale);
    const auto componenti_home = pp::componenti_percorso(risolvi(home).value_or(std::string(home)));
    PROVA(giudica_posto(componenti, componenti_home, a_secco, ambiente));
    // A folder that holds the home would count the home's keys as its own files.
    if (dentro(componenti_home, componenti)) return rifiuto(Messaggio::M3);
    return p;
}

// The POSIX system folders depend on the home alone, so the environment need not be read.
Esito<std::string> valida_cartella(std::string_view cartella, std::string_view home, bool a_secco) {
    percorsi::AmbienteUtente ambiente;
    ambiente.home = home;
    return valida_cartella(cartella, home, a_secco, ambiente, risolvi_collegamenti);
}

std::optional<std::string> cartella_salvata(const std::optional<std::string>& file_impostazioni,
                                            std::string_view home) {
    return cartella_da_file(file_impostazioni, [&](std::string_view cartella, bool a_secco) {
        return valida_cartella(cartella, home, a_secco);
    });
}

}  // namespace posix

}  // namespace vrk::comune
