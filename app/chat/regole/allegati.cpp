// Files the customer attaches to the next chat message: each chosen file is checked against a
// fixed set of refusals and copied into the work folder, under allegati/<day>. The customer's
// own files are only read.
#include "app/chat/regole/interno.hpp"
#include "app/chat/regole/percorsi.hpp"

#include "app/comune/cartella.hpp"
#include "guscio/guscio.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/tempo.hpp"
#include "piattaforma/testo.hpp"
#include "piattaforma/unicode.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace vrk::chat::regole {

namespace {

namespace fs = std::filesystem;
using percorsi::percorso_fs;
using percorsi::testo_fs;

inline constexpr Testo troppi_file{"Al massimo 5 file per volta: gli altri li allego al prossimo messaggio.", "5 files at most each time: I’ll attach the others with your next message."};
inline constexpr Testo non_trovato{"«{}»: non lo trovo più.", "“{}”: I can’t find it any more."};
inline constexpr Testo solo_file{"«{}»: si allegano solo file, non cartelle o collegamenti.", "“{}”: only files can be attached, not folders or aliases."};
inline constexpr Testo sembra_chiave{"«{}»: sembra una chiave o un file riservato, non lo allego.", "“{}”: it looks like a key or a private file, I won’t attach it."};
inline constexpr Testo in_riservata{"«{}»: sta in una cartella riservata del Mac o del Kit, non lo allego.", "“{}”: it’s in a private folder of the Mac or the Kit, I won’t attach it."};
inline constexpr Testo vuoto{"«{}»: è vuoto.", "“{}”: it’s empty."};
inline constexpr Testo troppo_grande{"«{}»: è più grande di 25 MB.", "“{}”: it’s bigger than 25 MB."};
inline constexpr Testo non_copiato{"«{}»: non sono riuscito a copiarlo nella cartella del tuo sistema.", "“{}”: I couldn’t copy it into your system’s folder."};
inline constexpr Testo cartella_mancante{"La cartella non esiste ancora.", "The folder doesn’t exist yet."};
inline constexpr Testo titolo_scelta{"Scegli i file da allegare", "Choose the files to attach"};

constexpr std::size_t massimo_file = 5;
constexpr std::uintmax_t massimo_byte = 25u * 1024u * 1024u;
constexpr std::size_t massimo_nome = 120;

struct TipoAllegato {
    std::array<std::string_view, 9> estensioni;  // empty ones unused
    std::string_view tipo;
};

inline constexpr auto tipi_allegato = std::to_array<TipoAllegato>({
    {{"png", "jpg", "gif", "bmp", "jpeg", "webp", "heic", "tiff"}, "immagine"},
    {{"m4a", "mp3", "wav", "ogg", "oga", "aac", "caf", "flac", "aiff"}, "audio"},
    {{"mp4", "mov", "m4v", "avi", "mkv", "webm"}, "video"},
    {{"pdf"}, "pdf"},
});

std::string frase(const Testo& modello, std::string_view nome) { return riempi(modello(), nome); }

// The copy's name: no control characters or separators, no leading dots, at most 120 characters.
std::string nome_pulito(std::string_view nome) {
    std::string pulito;
    for (std::size_t pos = 0; pos < nome.size();) {
        const std::size_t inizio = pos;
        const auto c = testo::leggi_carattere(nome, pos);
        const bool via = c && (*c < 0x20 || (*c >= 0x7F && *c <= 0x9F) || *c == '/' || *c == ':' || *c == '\\');
        if (via)
            pulito += '-';
        else
            pulito.append(nome.substr(inizio, pos - inizio));
    }
    auto corto = testo::taglia(pulito);
    while (corto.starts_with('.')) corto.remove_prefix(1);
    corto = testo::primi_caratteri(corto, massimo_nome);
    return corto.empty() ? std::string("allegato") : std::string(corto);
}

// The first free name in the folder: name, then stem-2.ext, stem-3.ext and so on.
fs::path candidato_libero(const fs::path& cartella, const std::string& nome) {
    const auto punto = nome.rfind('.');
    const bool con_estensione = punto != std::string::npos && punto > 0;
    const auto radice = con_estensione ? nome.substr(0, punto) : nome;
    const auto estensione = con_estensione ? nome.substr(punto) : std::string();
    auto candidato = cartella / percorso_fs(nome);
    std::error_code errore;
    for (std::uint64_t numero = 2; fs::exists(fs::symlink_status(candidato, errore)); ++numero)
        candidato = cartella / percorso_fs(radice + "-" + std::to_string(numero) + estensione);
    return candidato;
}

std::string canonico_o_uguale(const std::string& percorso) {
    std::error_code errore;
    auto risolto = fs::canonical(percorso_fs(percorso), errore);
    return errore ? percorso : testo_fs(risolto);
}

// One chosen file: the attached-file object, or the refusal sentence.
std::variant<json, std::string> importa_uno(const std::string& scelto, const fs::path& destinazione,
                                            std::string_view cartella, std::string_view home) {
    const auto nome = testo_di_os(ultimo_nome(scelto));
    std::error_code errore;
    const auto sorgente = percorso_fs(scelto);
    const auto stato = fs::symlink_status(sorgente, errore);
    if (errore || !fs::exists(stato)) return frase(non_trovato, nome);
    // Anything but a regular file: a folder or a link, and also a pipe or a device, which a
    // copy would wait on for ever.
    if (!fs::is_regular_file(stato)) return frase(solo_file, nome);
    if (nome_segreto(nome)) return frase(sembra_chiave, nome);
    if (in_cartella_riservata(canonico_o_uguale(scelto), canonico_o_uguale(std::string(home))))
        return frase(in_riservata, nome);
    const auto byte = fs::file_size(sorgente, errore);
    if (errore) return frase(non_trovato, nome);
    if (byte == 0) return frase(vuoto, nome);
    if (byte > massimo_byte) return frase(troppo_grande, nome);

    fs::create_directories(destinazione, errore);
    if (errore) return frase(non_copiato, nome);
    const auto copia = candidato_libero(destinazione, nome_pulito(nome));
    // Without overwrite the copy fails rather than replace whatever appeared meanwhile.
    if (!fs::copy_file(sorgente, copia, fs::copy_options::none, errore) || errore) return frase(non_copiato, nome);

    const auto nome_copia = testo_fs(copia.filename());
    const auto dentro = parti_dentro(testo_fs(copia), cartella);
    return json{{"percorso", dentro ? testo::unisci(*dentro, "/") : std::string()},
                {"nome", nome_copia},
                {"tipo", tipo_allegato(nome_copia)},
                {"byte", static_cast<std::uint64_t>(byte)}};
}

std::vector<std::string> scelti_a_secco() {
    std::vector<std::string> scelti;
    const auto valore = variabile_di_prova("VRK_ALLEGATI");
    if (!valore) return scelti;
    for (auto riga : testo::righe(*valore))
        if (!testo::taglia(riga).empty()) scelti.emplace_back(riga);
    return scelti;
}

std::vector<std::string> scelti_dal_selettore(guscio::Dialoghi& dialoghi) {
    auto scelti = dialoghi.scegli_file({.titolo = std::string(titolo_scelta()), .piu_file = true, .filtri = {}, .cartella_iniziale = {}});
    // The picker may hand back entries that are not files on this machine.
    std::erase_if(scelti, [](const std::string& scelto) { return !percorsi::e_assoluto(scelto); });
    return scelti;
}

std::string cartella_del_giorno() {
    const auto adesso = tempo::adesso_locale(tempo::Formato::ConFuso);
    const auto giorno = std::string_view(adesso).substr(0, std::min<std::size_t>(10, adesso.size()));
    const bool data = giorno.size() == 10 &&
                      std::all_of(giorno.begin(), giorno.end(), [](char c) { return testo::e_cifra(c) || c == '-'; });
    return data ? std::string(giorno) : std::string("oggi");
}

}  // namespace

std::string_view tipo_allegato(std::string_view nome) {
    const auto punto = nome.rfind('.');
    if (punto == std::string_view::npos) return "documento";
    const auto estensione = unicode::minuscolo_completo(nome.substr(punto + 1));
    for (const auto& voce : tipi_allegato)
        if (!estensione.empty() && std::find(voce.estensioni.begin(), voce.estensioni.end(), estensione) != voce.estensioni.end())
            return voce.tipo;
    return "documento";
}

json importa_allegati(std::string_view cartella, std::string_view home, std::span<const std::string> scelti,
                      std::string_view giorno) {
    const auto destinazione = percorso_fs(cartella) / "allegati" / percorso_fs(giorno);
    json allegati = json::array();
    json rifiutati = json::array();
    for (std::size_t i = 0; i < scelti.size(); ++i) {
        if (i == massimo_file) {
            rifiutati.push_back(std::string(troppi_file()));
            break;
        }
        auto esito = importa_uno(scelti[i], destinazione, cartella, home);
        if (auto* allegato = std::get_if<json>(&esito))
            allegati.push_back(std::move(*allegato));
        else
            rifiutati.push_back(std::get<std::string>(std::move(esito)));
    }
    const bool ok = !allegati.empty();
    return {{"allegati", std::move(allegati)}, {"ok", ok}, {"rifiutati", std::move(rifiutati)}};
}

Esito<json> chat_allega(guscio::Dialoghi& dialoghi, std::string_view cartella) {
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(valida, comune::valida_cartella(cartella, home, e_a_secco()));
    std::error_code errore;
    if (!fs::is_directory(percorso_fs(valida), errore)) return vrk::errore(TipoErrore::Argomenti, std::string(cartella_mancante()));
    const auto scelti = e_a_secco() ? scelti_a_secco() : scelti_dal_selettore(dialoghi);
    if (scelti.empty()) return json{{"annullato", true}, {"ok", false}};
    return importa_allegati(valida, home, scelti, cartella_del_giorno());
}

}  // namespace vrk::chat::regole
