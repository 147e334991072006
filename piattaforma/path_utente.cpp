#include "piattaforma/path_utente.hpp"

#include "piattaforma/cerca.hpp"
#include "piattaforma/testo.hpp"
#include "piattaforma/unicode.hpp"

#include <algorithm>
#include <array>

namespace vrk::path_utente {

namespace {

bool vuota(std::string_view voce) { return testo::taglia(voce).empty(); }

std::string_view senza_virgolette(std::string_view voce) {
    voce = testo::taglia(voce);
    while (!voce.empty() && voce.front() == '"') voce.remove_prefix(1);
    while (!voce.empty() && voce.back() == '"') voce.remove_suffix(1);
    return voce;
}

std::string senza_finale(std::string testo_voce, char separatore_cartelle) {
    while (!testo_voce.empty() && testo_voce.back() == separatore_cartelle) testo_voce.pop_back();
    return testo_voce;
}

// The pieces of a PATH text, empty ones included.
std::vector<std::string> pezzi(std::string_view path, char separatore) {
    std::vector<std::string> tutti;
    for (auto pezzo : testo::dividi(path, separatore)) tutti.emplace_back(pezzo);
    return tutti;
}

// Both flavours share the list rules and differ in the entry key and the separator.
template <auto Chiave>
std::vector<std::string> mancanti(std::string_view path, std::span<const std::string> candidati,
                                  const AmbienteUtente& ambiente, char separatore) {
    std::vector<std::string> presenti;
    for (auto voce : testo::dividi(path, separatore))
        if (!vuota(voce)) presenti.push_back(Chiave(voce, ambiente));
    std::vector<std::string> risultato;
    for (const auto& candidato : candidati)
        if (std::ranges::find(presenti, Chiave(candidato, ambiente)) == presenti.end()) risultato.push_back(candidato);
    return risultato;
}

template <auto Chiave>
std::vector<std::string> da_tenere(std::span<const std::string> voci, std::span<const std::string> da_togliere,
                                   const AmbienteUtente& ambiente) {
    std::vector<std::string> chiavi;
    for (const auto& voce : da_togliere) chiavi.push_back(Chiave(voce, ambiente));
    std::vector<std::string> tenute;
    for (const auto& voce : voci)
        if (vuota(voce) || std::ranges::find(chiavi, Chiave(voce, ambiente)) == chiavi.end()) tenute.push_back(voce);
    return tenute;
}

// `alias_davanti` tells, for a non-blank piece, whether the new entries go in front of it.
template <auto Chiave, class AliasDavanti>
std::optional<std::string> aggiunte(std::string_view path, std::span<const std::string> candidati,
                                    const AmbienteUtente& ambiente, char separatore, AliasDavanti alias_davanti) {
    const auto nuove = mancanti<Chiave>(path, candidati, ambiente, separatore);
    if (nuove.empty()) return std::nullopt;
    const std::string sep(1, separatore);
    if (path.empty()) return testo::unisci(nuove, sep);

    auto tutti = pezzi(path, separatore);
    std::optional<std::size_t> indice;
    for (std::size_t i = 0; i < tutti.size() && !indice; ++i)
        if (!vuota(tutti[i]) && alias_davanti(tutti[i])) indice = i;
    if (!indice) {
        // Just after the last piece that is not empty, so that a trailing separator stays last.
        indice = 0;
        for (std::size_t i = 0; i < tutti.size(); ++i)
            if (!tutti[i].empty()) indice = i + 1;
    }
    tutti.insert(tutti.begin() + static_cast<std::ptrdiff_t>(*indice), nuove.begin(), nuove.end());
    return testo::unisci(tutti, sep);
}

struct Riferimento {
    std::string_view nome;
    std::string AmbienteUtente::*campo;
};
constexpr auto riferimenti = std::to_array<Riferimento>({
    {"USERPROFILE", &AmbienteUtente::home},
    {"HOME", &AmbienteUtente::home},
    {"LOCALAPPDATA", &AmbienteUtente::localappdata},
    {"APPDATA", &AmbienteUtente::appdata},
    {"PROGRAMFILES", &AmbienteUtente::programfiles},
    {"PROGRAMFILES(X86)", &AmbienteUtente::programfiles_x86},
    {"PROGRAMDATA", &AmbienteUtente::programdata},
    {"SYSTEMROOT", &AmbienteUtente::systemroot},
});

}  // namespace

namespace windows {

std::string espandi_variabili(std::string_view t, const AmbienteUtente& ambiente) {
    std::string uscita;
    while (!t.empty()) {
        const auto apre = t.find('%');
        const auto chiude = apre == std::string_view::npos ? apre : t.find('%', apre + 1);
        if (chiude == std::string_view::npos) break;
        uscita.append(t.substr(0, apre));
        const auto nome = t.substr(apre + 1, chiude - apre - 1);
        const std::string* valore = nullptr;
        for (const auto& r : riferimenti)
            if (testo::uguale_ignora_maiuscole_ascii(nome, r.nome)) {
                valore = &(ambiente.*r.campo);
                break;
            }
        // An unknown name keeps both signs, and scanning goes on after the closing one, so that
        // it cannot open a new reference.
        if (valore && !valore->empty())
            uscita += *valore;
        else
            uscita.append(t.substr(apre, chiude - apre + 1));
        t.remove_prefix(chiude + 1);
    }
    uscita.append(t);
    return uscita;
}

std::string chiave_voce_path(std::string_view voce, const AmbienteUtente& ambiente) {
    auto espansa = espandi_variabili(senza_virgolette(voce), ambiente);
    std::ranges::replace(espansa, '/', '\\');
    return unicode::minuscolo(senza_finale(std::move(espansa), '\\'));
}

std::vector<std::string> voci_mancanti(std::string_view path, std::span<const std::string> candidati,
                                       const AmbienteUtente& ambiente) {
    return mancanti<chiave_voce_path>(path, candidati, ambiente, separatore);
}

std::vector<std::string> voci_da_tenere(std::span<const std::string> voci, std::span<const std::string> da_togliere,
                                        const AmbienteUtente& ambiente) {
    return da_tenere<chiave_voce_path>(voci, da_togliere, ambiente);
}

std::optional<std::string> con_voci_aggiunte(std::string_view path, std::span<const std::string> candidati,
                                             const AmbienteUtente& ambiente) {
    // A real Python reached through the new entries must win over the Store's launch alias.
    return aggiunte<chiave_voce_path>(path, candidati, ambiente, separatore, [&](const std::string& pezzo) {
        auto cartella = senza_finale(espandi_variabili(testo::taglia(pezzo), ambiente), '\\');
        return cerca::windows::e_alias_python_store(cartella + "\\python3.exe");
    });
}

}  // namespace windows

namespace posix {

std::string espandi_variabili(std::string_view t, const AmbienteUtente&) { return std::string(t); }

std::string chiave_voce_path(std::string_view voce, const AmbienteUtente&) {
    return senza_finale(std::string(senza_virgolette(voce)), '/');
}

std::vector<std::string> voci_mancanti(std::string_view path, std::span<const std::string> candidati,
                                       const AmbienteUtente& ambiente) {
    return mancanti<chiave_voce_path>(path, candidati, ambiente, separatore);
}

std::vector<std::string> voci_da_tenere(std::span<const std::string> voci, std::span<const std::string> da_togliere,
                                        const AmbienteUtente& ambiente) {
    return da_tenere<chiave_voce_path>(voci, da_togliere, ambiente);
}

std::optional<std::string> con_voci_aggiunte(std::string_view path, std::span<const std::string> candidati,
                                             const AmbienteUtente& ambiente) {
    // There are no Store aliases to step in front of.
    return aggiunte<chiave_voce_path>(path, candidati, ambiente, separatore, [](const std::string&) { return false; });
}

namespace {

constexpr std::string_view inizio_valore = "vrk_path_utente='";
constexpr std::string_view riga_inizio = "# >>> Velandrino VRK77 >>>";
constexpr std::string_view riga_fine = "# <<< Velandrino VRK77 <<<";
constexpr std::string_view riga_fine_a_capo = "# <<< Velandrino VRK77 (a capo aggiunto) <<<";
constexpr std::string_view riga_fine_nuovo = "# <<< Velandrino VRK77 (file nuovo) <<<";

// Where the line that equals `riga` starts, from `da` on; npos when there is none.
std::size_t trova_riga(std::string_view file, std::string_view riga, std::size_t da) {
    for (std::size_t pos = da; pos <= file.size();) {
        const auto fine = std::min(file.find('\n', pos), file.size());
        if (file.substr(pos, fine - pos) == riga) return pos;
        if (fine == file.size()) break;
        pos = fine + 1;
    }
    return std::string_view::npos;
}

}  // namespace

std::string testo_file_path(std::string_view valore) {
    std::string t =
        "# Le cartelle che Velandrino VRK77 ha aggiunto al PATH del tuo utente.\n"
        "# Questo file lo scrive l'app e lo leggono ~/.profile e ~/.bashrc; all'uscita dell'app lo toglie.\n";
    t += inizio_valore;
    t += percorsi::apici_sh(valore);
    t += "'\n";
    t += "case \":${PATH}:\" in\n"
         "  *\":${vrk_path_utente}:\"*) ;;\n"
         "  *) PATH=\"${PATH:+${PATH}:}${vrk_path_utente}\" ;;\n"
         "esac\n"
         "export PATH\n"
         "unset vrk_path_utente\n";
    return t;
}

std::optional<std::string> valore_da_file_path(std::string_view testo_file) {
    for (auto riga : testo::righe(testo_file)) {
        if (!riga.starts_with(inizio_valore)) continue;
        // The value is one single-quoted word whose own quotes are written '\''.
        std::string valore;
        std::string_view resto = riga.substr(inizio_valore.size());
        for (;;) {
            const auto chiude = resto.find('\'');
            if (chiude == std::string_view::npos) return std::nullopt;
            valore.append(resto.substr(0, chiude));
            resto.remove_prefix(chiude + 1);
            if (resto.empty()) return valore;
            if (!resto.starts_with("\\''")) return std::nullopt;
            valore += '\'';
            resto.remove_prefix(3);
        }
    }
    return std::nullopt;
}

std::string con_blocco(std::string_view file, std::string_view file_path, bool nuovo) {
    const bool a_capo = !file.empty() && file.back() != '\n';
    std::string t(file);
    if (a_capo) t += '\n';
    t += riga_inizio;
    t += "\nif [ -r '";
    t += percorsi::apici_sh(file_path);
    t += "' ]; then . '";
    t += percorsi::apici_sh(file_path);
    t += "'; fi\n";
    t += nuovo ? riga_fine_nuovo : a_capo ? riga_fine_a_capo : riga_fine;
    t += '\n';
    return t;
}

bool ha_blocco(std::string_view file) { return trova_riga(file, riga_inizio, 0) != std::string_view::npos; }

std::optional<SenzaBlocco> senza_blocco(std::string_view file) {
    std::string t(file);
    bool tolto = false;
    bool nuovo = false;
    for (std::size_t da = 0;;) {
        const auto inizio = trova_riga(t, riga_inizio, da);
        if (inizio == std::string::npos) break;
        // The closing line is the first line after the opening one that is one of the three.
        std::size_t fine = std::string::npos;
        std::string_view chiusura;
        for (auto pos = t.find('\n', inizio); pos != std::string::npos && fine == std::string::npos;
             pos = t.find('\n', pos + 1)) {
            const auto riga = std::string_view(t).substr(pos + 1, std::min(t.find('\n', pos + 1), t.size()) - pos - 1);
            if (riga == riga_fine || riga == riga_fine_a_capo || riga == riga_fine_nuovo) {
                fine = pos + 1;
                chiusura = riga;
            }
        }
        // An opening line without its closing one was edited by hand: it is left as it is.
        if (fine == std::string::npos) break;
        auto taglio_inizio = inizio;
        const auto taglio_fine = std::min(fine + chiusura.size() + 1, t.size());
        if (chiusura == riga_fine_a_capo && taglio_inizio > 0 && t[taglio_inizio - 1] == '\n') --taglio_inizio;
        nuovo = nuovo || chiusura == riga_fine_nuovo;
        t.erase(taglio_inizio, taglio_fine - taglio_inizio);
        tolto = true;
        da = taglio_inizio;
    }
    if (!tolto) return std::nullopt;
    return SenzaBlocco{t, nuovo && t.empty()};
}

}  // namespace posix

Esito<bool> aggiungi_al_path_utente(const PostoPath& posto, const AmbienteUtente& ambiente,
                                    std::span<const std::string> candidati) {
    PROVA_ASSEGNA(valore, leggi_path_utente(posto));
    const ValorePath attuale = valore.value_or(ValorePath{});
    const auto nuovo = con_voci_aggiunte(attuale.testo, candidati, ambiente);
    if (!nuovo) return false;
    PROVA(scrivi_path_utente(posto, *nuovo, attuale.tipo));
    avvisa_cambio_ambiente();
    return true;
}

}  // namespace vrk::path_utente
