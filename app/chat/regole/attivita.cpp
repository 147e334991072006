// The short line in plain words that the chat shows for each tool request of Claude Code.
#include "app/chat/regole/interno.hpp"
#include "app/chat/regole/percorsi.hpp"

#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"

#include <algorithm>
#include <array>

namespace vrk::chat::regole {

namespace {

enum class Dettaglio { Nessuno, Percorso, Comando, Skill, Nome };

struct RigaAttivita {
    std::array<std::string_view, 3> nomi;  // empty ones unused; no names: any other tool
    Testo riga;
    Dettaglio dettaglio;
};

inline constexpr auto righe_attivita = std::to_array<RigaAttivita>({
    {{"LS", "Glob", "Grep"}, {"Cerca nei file", "Searches the files"}, Dettaglio::Nessuno},
    {{"Read"}, {"Legge {}", "Reads {}"}, Dettaglio::Percorso},
    {{"Write"}, {"Scrive {}", "Writes {}"}, Dettaglio::Percorso},
    {{"Edit", "MultiEdit", "NotebookEdit"}, {"Modifica {}", "Edits {}"}, Dettaglio::Percorso},
    {{"Bash"}, {"Comando: {}", "Command: {}"}, Dettaglio::Comando},
    {{"Task", "Agent"}, {"Chiede aiuto a un assistente", "Asks an assistant for help"}, Dettaglio::Nessuno},
    {{"WebFetch", "WebSearch"}, {"Cerca sul web", "Searches the web"}, Dettaglio::Nessuno},
    {{"TodoWrite"}, {"Aggiorna la lista delle cose da fare", "Updates the to-do list"}, Dettaglio::Nessuno},
    {{"Skill"}, {"Usa la skill {}", "Uses the skill {}"}, Dettaglio::Skill},
    {{}, {"Usa {}", "Uses {}"}, Dettaglio::Nome},
});

constexpr std::size_t massimo_comando = 90;
constexpr std::size_t massimo_nome = 40;

const RigaAttivita& riga_per(std::string_view strumento) {
    for (const auto& riga : righe_attivita)
        if (std::find(riga.nomi.begin(), riga.nomi.end(), strumento) != riga.nomi.end() && !strumento.empty()) return riga;
    return righe_attivita.back();
}

std::string dettaglio(Dettaglio tipo, std::string_view strumento, const json& ingresso, std::string_view cartella) {
    switch (tipo) {
    case Dettaglio::Nessuno: return {};
    case Dettaglio::Percorso: return percorso_mostrato(ingresso, cartella);
    case Dettaglio::Comando: return accorcia_testo(campo_o_vuoto(ingresso, "command"), massimo_comando);
    case Dettaglio::Skill: {
        const auto skill = campo_testo(ingresso, "skill");
        return accorcia_testo(skill ? *skill : campo_o_vuoto(ingresso, "command"), massimo_nome);
    }
    case Dettaglio::Nome: return accorcia_testo(strumento, massimo_nome);
    }
    return {};
}

}  // namespace

std::string descrivi_strumento(std::string_view strumento, const json& ingresso, std::string_view cartella) {
    const auto& riga = riga_per(strumento);
    return riempi(riga.riga(), dettaglio(riga.dettaglio, strumento, ingresso, cartella));
}

std::string accorcia_testo(std::string_view testo, std::size_t n) {
    if (testo::conta_caratteri(testo) <= n) return std::string(testo);
    return std::string(testo::primi_caratteri(testo, n)) + "...";
}

std::string percorso_mostrato(const json& ingresso, std::string_view cartella) {
    auto campo = campo_testo(ingresso, "file_path");
    if (!campo) campo = campo_testo(ingresso, "notebook_path");
    if (!campo) return {};
    if (auto resto = resto_dentro(*campo, cartella)) return *std::move(resto);
    return ultimo_nome(*campo);
}

}  // namespace vrk::chat::regole
