// The approvals register: one line in registro/approvazioni.md of the work folder for every
// request of Claude that can change something, with when, what, the decision and who took it.
#include "app/chat/regole/file.hpp"
#include "app/chat/regole/interno.hpp"
#include "app/chat/regole/percorsi.hpp"

#include "app/comune/redazione.hpp"
#include "piattaforma/parole.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/tempo.hpp"
#include "piattaforma/testo.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vrk::chat::regole {

namespace {

inline constexpr std::string_view intestazione =
    "# Registro delle approvazioni della chat\n"
    "\n"
    "Ogni volta che Claude, nella chat dell'app, vuole usare uno strumento che può cambiare qualcosa, qui c'è una riga: quando, cosa, la decisione e chi l'ha presa (tu, oppure una regola automatica dell'app o del Kit). Lo scrive solo l'app: Claude non lo può cambiare. Password, chiavi, email e numeri lunghi si tolgono prima di scrivere.\n"
    "\n";

constexpr std::string_view separatore_campi = " · ";
constexpr std::size_t limite_strumento = 40;
constexpr std::size_t limite_cosa = 160;
constexpr std::size_t limite_decisione = 60;
constexpr std::size_t limite_chi = 140;

std::string quando() {
    auto adesso = tempo::adesso_locale(tempo::Formato::ConFuso);
    if (const auto t = adesso.find('T'); t != std::string::npos) adesso[t] = ' ';
    return std::string(testo::primi_caratteri(adesso, 16));
}

// A Bash rule of Claude Code over one command: "x" exactly, "x:*" any command that begins with
// x, and "*" anywhere standing for any run of characters.
bool regola_copre(std::string_view contenuto, std::string_view comando) {
    if (contenuto.ends_with(":*")) return comando.starts_with(contenuto.substr(0, contenuto.size() - 2));
    const auto pezzi = testo::dividi(contenuto, '*');
    if (pezzi.size() == 1) return contenuto == comando;
    if (!comando.starts_with(pezzi.front()) || comando.size() < pezzi.front().size() + pezzi.back().size() ||
        !comando.ends_with(pezzi.back()))
        return false;
    std::size_t da = pezzi.front().size();
    const std::size_t fine = comando.size() - pezzi.back().size();
    for (std::size_t i = 1; i + 1 < pezzi.size(); ++i) {
        const auto trovato = comando.substr(0, fine).find(pezzi[i], da);
        if (trovato == std::string_view::npos) return false;
        da = trovato + pezzi[i].size();
    }
    return da <= fine;
}

// The commands of a chain, as Claude Code matches each against its rules.
std::vector<std::string_view> comandi_della_catena(std::string_view comando) {
    std::vector<std::string_view> parti;
    std::size_t inizio = 0;
    for (std::size_t i = 0; i <= comando.size(); ++i) {
        const bool fine = i == comando.size();
        const bool taglio = !fine && (comando[i] == ';' || comando[i] == '|' || comando[i] == '&' || comando[i] == '\n');
        if (!fine && !taglio) continue;
        if (const auto parte = testo::taglia(comando.substr(inizio, i - inizio)); !parte.empty()) parti.push_back(parte);
        inizio = i + 1;
    }
    return parti;
}

enum class Chi { Sempre, Regola, Nessuno };

Chi chi_per(std::string_view comando, std::span<const std::string> sempre, std::span<const std::string> permesse) {
    const auto regola = "Bash(" + std::string(comando) + ")";
    if (std::find(sempre.begin(), sempre.end(), regola) != sempre.end()) return Chi::Sempre;
    for (const auto& permessa : permesse) {
        const auto contenuto = comando_di_regola(permessa);
        if (contenuto && regola_copre(*contenuto, comando)) return Chi::Regola;
    }
    return Chi::Nessuno;
}

}  // namespace

std::string_view registro::chi_consentito(std::string_view strumento, std::string_view descrizione,
                                          std::span<const std::string> sempre, bool ridotta, bool modo_auto) {
    const auto da_solo = modo_auto ? consentito_auto.chi : consentito_claude.chi;
    if (strumento != "Bash") return modo_auto ? consentito_auto.chi : consentito_interno.chi;
    const auto comando = testo::taglia(descrizione);
    if (chi_per(comando, sempre, {}) == Chi::Sempre) return consentito_sempre.chi;
    const auto permesse = regole_permesse(ridotta, sempre);
    const auto parti = comandi_della_catena(comando);
    if (parti.empty()) return da_solo;
    bool tutte_sempre = true;
    for (auto parte : parti) {
        const auto chi = chi_per(parte, sempre, permesse);
        if (chi == Chi::Nessuno) return da_solo;
        tutte_sempre = tutte_sempre && chi == Chi::Sempre;
    }
    return tutte_sempre ? consentito_sempre.chi : consentito_kit.chi;
}

std::string registro::chi_negato_app(std::string_view testo_rifiuto) {
    return "regola dell'app (" + std::string(testo_rifiuto) + ")";
}

std::string sostituisci_caratteri(std::string_view testo, char a, char b, std::string_view con) {
    std::string uscita;
    uscita.reserve(testo.size());
    for (char c : testo) {
        if (c == a || c == b)
            uscita.append(con);
        else
            uscita += c;
    }
    return uscita;
}

std::string campo_registro(std::string_view home, std::string_view testo, std::size_t limite) {
    auto campo = sostituisci_caratteri(testo, '\n', '\r', " ");
    // A field must never look like the separator of the line.
    campo = testo::sostituisci_tutto(campo, separatore_campi, " - ");
    campo = comune::pulisci_testo(campo, home);
    if (testo::conta_caratteri(campo) <= limite) return campo;
    return std::string(testo::primi_caratteri(campo, limite)) + "...";
}

std::string descrivi_richiesta(std::string_view strumento, const json& ingresso, std::string_view cartella) {
    if (auto comando = campo_testo(ingresso, "command")) return std::string(*comando);
    auto percorso = campo_testo(ingresso, "file_path");
    if (!percorso) percorso = campo_testo(ingresso, "notebook_path");
    if (percorso) {
        const auto dentro = parti_dentro(*percorso, cartella);
        if (!dentro) return std::string(*percorso);
        return testo::unisci(*dentro, std::string(1, separatore));
    }
    if (strumento == "Skill") return std::string(campo_o_vuoto(ingresso, "skill"));
    return {};
}

void scrivi_registro_approvazioni(std::string_view cartella, std::string_view home, std::string_view strumento,
                                  std::string_view descrizione, std::string_view decisione, std::string_view chi) {
    const auto cartella_registro = percorsi::unisci_percorso(cartella, {"registro"});
    std::error_code errore;
    std::filesystem::create_directories(percorsi::percorso_fs(cartella_registro), errore);
    if (errore) return;
    std::string riga = "- " + quando();
    for (const auto& campo : {campo_registro(home, strumento, limite_strumento), campo_registro(home, descrizione, limite_cosa),
                              campo_registro(home, parole::del_computer(decisione), limite_decisione)}) {
        riga += separatore_campi;
        riga += campo;
    }
    riga += " · deciso da: " + campo_registro(home, parole::del_computer(chi), limite_chi) + "\n";
    aggiungi_a_file(percorsi::unisci_percorso(cartella_registro, {"approvazioni.md"}), intestazione, riga);
}

}  // namespace vrk::chat::regole
