// The approvals register: one line in registro/approvazioni.md of the work folder for every
// request of Claude that can change something, with when, what, the decision and who took it.
#include "app/chat/regole/file.hpp"
#include "app/chat/regole/interno.hpp"
#include "app/chat/regole/scrittura.hpp"

#include "app/comune/redazione.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/tempo.hpp"
#include "piattaforma/testo.hpp"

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

}  // namespace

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
    std::filesystem::create_directories(cartella_registro, errore);
    if (errore) return;
    std::string riga = "- " + quando();
    for (const auto& campo : {campo_registro(home, strumento, limite_strumento), campo_registro(home, descrizione, limite_cosa),
                              campo_registro(home, decisione, limite_decisione)}) {
        riga += separatore_campi;
        riga += campo;
    }
    riga += " · deciso da: " + campo_registro(home, chi, limite_chi) + "\n";
    aggiungi_a_file(percorsi::unisci_percorso(cartella_registro, {"approvazioni.md"}), intestazione, riga);
}

}  // namespace vrk::chat::regole
