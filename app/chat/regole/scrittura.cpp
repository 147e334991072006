// The file tools of Claude Code judged by the shared path rules: every path that a request of a
// writing or a reading tool carries, a Glob's pattern from its folder, and the folder's local
// permissions by what the request writes into them.
#include "app/chat/regole/scrittura.hpp"

#include "app/chat/regole/interno.hpp"
#include "piattaforma/testo.hpp"

#include <array>

namespace vrk::chat::regole {

namespace {

// The path fields of the file-writing tools.
inline constexpr auto campi_scrittura = std::to_array<std::string_view>({"file_path", "notebook_path"});
// The path fields that the read-only tools take.
inline constexpr auto campi_percorso = std::to_array<std::string_view>({"file_path", "notebook_path", "path"});

// The files that a program runs by itself for Claude Code's own rules, where the chat cannot be
// asked first: in its automatic mode, and in the listener's runs, which have nobody to ask.
inline constexpr auto modelli_automatici = std::to_array<std::string_view>({
    "./**/.mcp.json", "./**/.git/hooks/**", "./**/.git/config", "./**/.envrc", "./**/.npmrc", "./**/.yarnrc*",
});

struct Windows {
    static ScritturaStrumento giudica(std::string_view percorso, const json& ingresso, const Luoghi& luoghi) {
        return windows::giudica_scrittura(percorso, ingresso, luoghi);
    }
    static std::optional<Rifiuta> lettura(std::string_view percorso, std::string_view base, const Luoghi& luoghi, Lettura modo) {
        return windows::rifiuto_lettura_percorso(percorso, base, luoghi, modo);
    }
};

struct Posix {
    static ScritturaStrumento giudica(std::string_view percorso, const json& ingresso, const Luoghi& luoghi) {
        return posix::giudica_scrittura(percorso, ingresso, luoghi);
    }
    static std::optional<Rifiuta> lettura(std::string_view percorso, std::string_view base, const Luoghi& luoghi, Lettura modo) {
        return posix::rifiuto_lettura_percorso(percorso, base, luoghi, modo);
    }
};

DecisionePermesso permessi_locali(const std::string& percorso, std::string_view strumento, const json& ingresso,
                                  const Luoghi& luoghi) {
    auto attuale = luoghi.disco.leggi(percorso);
    if (!attuale || !testo::utf8_valido(*attuale)) attuale.emplace();
    return valuta_permessi_locali(*attuale, strumento, ingresso, luoghi.cartella, luoghi.home);
}

// Every path that the input carries is judged (a NotebookEdit may carry two): a refusal of any
// of them refuses the write, a question for any of them is asked, and only when every one is
// free does the write go ahead.
template <class F>
DecisionePermesso decidi_scrittura_t(std::string_view strumento, const json& ingresso, const Luoghi& luoghi) {
    std::optional<DecisionePermesso> domanda;
    bool uno = false;
    for (auto nome : campi_scrittura) {
        const auto campo = campo_testo(ingresso, nome);
        if (!campo) continue;
        uno = true;
        auto posto = F::giudica(*campo, ingresso, luoghi);
        auto verdetto = posto.permessi_locali ? permessi_locali(*posto.permessi_locali, strumento, ingresso, luoghi)
                                              : std::move(posto.decisione);
        if (std::holds_alternative<Rifiuta>(verdetto)) return verdetto;
        if (!domanda && std::holds_alternative<Chiedi>(verdetto)) domanda = std::move(verdetto);
    }
    if (!uno) return Chiedi{titolo_scrittura(), "", ""};
    return domanda.value_or(Consenti{});
}

// Grep reads everything below its folder; a Glob's pattern lies below its own folder, or the
// work folder without one. Grep's `glob` only narrows the files below that folder, which Claude
// Code's search does not leave through links, so the folder alone is judged.
template <class F>
std::optional<Rifiuta> rifiuto_lettura_t(std::string_view strumento, const json& ingresso, const Luoghi& luoghi) {
    const auto modo = strumento == "Grep" ? Lettura::Ricorsiva : Lettura::Semplice;
    for (auto nome : campi_percorso)
        if (const auto valore = campo_testo(ingresso, nome))
            if (auto rifiutata = F::lettura(*valore, luoghi.cartella, luoghi, modo)) return rifiutata;
    if (strumento != "Glob") return std::nullopt;
    const auto modello = campo_testo(ingresso, "pattern");
    if (!modello) return std::nullopt;
    return F::lettura(*modello, campo_testo(ingresso, "path").value_or(luoghi.cartella), luoghi, Lettura::Semplice);
}

}  // namespace

namespace windows {
DecisionePermesso decidi_scrittura(std::string_view strumento, const json& ingresso, const Luoghi& luoghi) {
    return decidi_scrittura_t<Windows>(strumento, ingresso, luoghi);
}
std::optional<Rifiuta> rifiuto_lettura(std::string_view strumento, const json& ingresso, const Luoghi& luoghi) {
    return rifiuto_lettura_t<Windows>(strumento, ingresso, luoghi);
}
}  // namespace windows

namespace posix {
DecisionePermesso decidi_scrittura(std::string_view strumento, const json& ingresso, const Luoghi& luoghi) {
    return decidi_scrittura_t<Posix>(strumento, ingresso, luoghi);
}
std::optional<Rifiuta> rifiuto_lettura(std::string_view strumento, const json& ingresso, const Luoghi& luoghi) {
    return rifiuto_lettura_t<Posix>(strumento, ingresso, luoghi);
}
}  // namespace posix

std::vector<std::string> regole_vietate_aggiunte() {
    auto regole = regole_vietate_lettura();
    // The processes' own files: there Claude Code would read its own environment, or the
    // application's, by a name that means something else in every process.
    regole.emplace_back("Read(//proc/**)");
    for (auto modello : modelli_automatici)
        for (std::string_view strumento : {"Edit", "Write"})
            regole.push_back(std::string(strumento) + "(" + std::string(modello) + ")");
    return regole;
}

DecisionePermesso decidi_scrittura(std::string_view strumento, const json& ingresso, std::string_view cartella,
                                   std::string_view home) {
    return decidi_scrittura(strumento, ingresso, luoghi_locali(cartella, home));
}

}  // namespace vrk::chat::regole
