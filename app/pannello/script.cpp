#include "app/pannello/pannello.hpp"

#include "app/comune/ambiente_figli.hpp"
#include "app/comune/file.hpp"
#include "app/comune/kit.hpp"
#include "app/comune/processo.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"

namespace vrk::pannello {

namespace {

constexpr std::uint64_t secondi_pannello = 60;
constexpr std::string_view inizio_timbro = "const TIMBRO = ";
constexpr Testo script_assente{
    "Manca lo script del pannello dell'app («pannello.mjs»): i collegamenti di Telegram e Stripe e i "
    "consensi non si possono salvare. Il resto dell'app funziona; reinstallala per riaverlo.",
    "The app’s panel script (“pannello.mjs”) is missing: the Telegram and Stripe links and the consents "
    "can’t be saved. The rest of the app works; reinstall it to get it back."};

// The last line of a child's standard error, without the carriage return of a Windows line end.
std::string_view ultima_riga(std::string_view errori) {
    const auto righe = testo::righe(errori);
    if (righe.empty()) return {};
    return righe.back();
}

}  // namespace

Esito<std::string> script_pannello() {
    if (auto prova = comune::variabile_di_prova_piena("VRK_PANNELLO_AIUTO")) return std::move(*prova);
    return comune::percorso_risorsa("resources/pannello/pannello.mjs");
}

std::optional<std::string> pannello_assente() {
    const auto script = script_pannello();
    if (script && comune::e_file_esistente(*script)) return std::nullopt;
    return std::string(script_assente());
}

Esito<json> esegui_pannello_mjs(std::string_view comando, std::optional<std::string_view> ingresso) {
    PROVA_ASSEGNA(script, script_pannello());
    // Said before Node is looked for: Node's own complaint about a missing file means nothing to anyone.
    if (!comune::e_file_esistente(script)) return errore(TipoErrore::Avvio, std::string(script_assente()));
    const auto home = percorsi::cartella_home();
    const auto node = comune::scegli_node(home);
    if (!node)
        return errore(TipoErrore::Avvio, std::string(tr("Node.js non trovato, né sul Mac né dentro l'app.",
                                                        "Node.js not found, neither on the Mac nor inside the app.")));

    processo::DescrizioneComando descrizione{.programma = node->percorso, .argomenti = {script, std::string(comando)}};
    const std::string programmi[] = {node->percorso};
    comune::ambiente_base(descrizione, home, programmi, {});
    if (e_a_secco()) descrizione.imposta.emplace_back("COLLEGA_FINTO", "1");
    PROVA_ASSEGNA(uscita, comune::esegui_processo(descrizione, ingresso, secondi_pannello));
    if (auto risposta = comune::leggi_json_uscita(uscita.uscita)) return std::move(*risposta);
    const std::string messaggio = std::string(tr("Risposta non valida. ", "Invalid answer. ")) +
                                  std::string(ultima_riga(uscita.errori));
    return errore(TipoErrore::Formato, std::string(testo::taglia(messaggio)));
}

std::optional<Timbro> leggi_timbro(std::string_view t) {
    for (auto riga : testo::dividi(t, '\n')) {
        if (riga.size() < inizio_timbro.size() || !riga.starts_with(inizio_timbro)) continue;
        auto resto = testo::taglia_fine(riga.substr(inizio_timbro.size()));
        while (resto.ends_with(';')) resto.remove_suffix(1);
        const auto valore = analizza_json(resto);
        if (!valore || !valore->is_object()) return std::nullopt;
        const json* server = membro(*valore, "server");
        if (!server || !server->is_string()) return std::nullopt;
        std::string_view indirizzo = server->get_ref<const std::string&>();
        while (indirizzo.ends_with('/')) indirizzo.remove_suffix(1);
        const json* prova = membro(*valore, "prova");
        return Timbro{std::string(indirizzo), prova && prova->is_boolean() && prova->get<bool>()};
    }
    return std::nullopt;
}

}  // namespace vrk::pannello
