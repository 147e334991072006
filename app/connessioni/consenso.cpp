#include "app/connessioni/connessioni.hpp"

#include "app/comune/ambiente_figli.hpp"
#include "app/comune/file.hpp"
#include "app/comune/kit.hpp"
#include "app/comune/processo.hpp"
#include "app/comune/programmi.hpp"
#include "app/pannello/pannello.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"

namespace vrk::connessioni {

namespace {

// The voice-transcription download is large; every other module installs in minutes.
constexpr std::uint64_t secondi_vocali = 3600;
constexpr std::uint64_t secondi_modulo = 180;

Esito<std::string> script_installatore() {
    if (auto prova = comune::variabile_di_prova_piena("VRK_INSTALLA")) return std::move(*prova);
    return comune::script_risorsa("resources/pannello/installa.mjs");
}

// Dry-run mode keeps the installer away from the service manager and the network, unless a test
// hands it a fake service manager or Python.
void variabili_a_secco(processo::DescrizioneComando& comando) {
    if (const auto launchctl = variabile_di_prova("VRK_LAUNCHCTL")) {
        comando.imposta.emplace_back("INSTALLA_LAUNCHCTL", *launchctl);
        for (std::string nome : {"FINTO_LAUNCHCTL_LOG", "FINTO_LAUNCHCTL_DIR"})
            if (const auto valore = variabile(nome)) comando.imposta.emplace_back(nome, *valore);
    } else {
        comando.imposta.emplace_back("INSTALLA_SENZA_LAUNCHCTL", "1");
    }
    if (const auto python = variabile_di_prova("VRK_PYTHON")) comando.imposta.emplace_back("INSTALLA_PYTHON", *python);
    comando.imposta.emplace_back("INSTALLA_SENZA_RETE", "1");
}

// The Kit's own installer step belongs to the customer's Kit, which this computer does not have:
// no update of the application brings it.
constexpr Testo installatore_assente{
    "La parte del Kit che installa i moduli non c'è su questo computer, quindi da qui non installo moduli. "
    "Intanto la chat, la posta, il calendario e le altre funzioni dell'app funzionano.",
    "The part of the Kit that installs modules isn’t on this computer, so I can’t install modules from here. "
    "Meanwhile the chat, email, calendar and the app’s other features work."};

json rapporto_assente(std::string messaggio) {
    return {{"messaggio", std::move(messaggio)},
            {"motivo", "in-arrivo"},
            {"ok", false},
            {"righe", json::array()}};
}

}  // namespace

std::optional<json> installazione_impossibile() {
    if (auto assente = pannello::pannello_assente()) return rapporto_assente(std::move(*assente));
    const auto script = script_installatore();
    if (script && comune::e_file_esistente(*script)) return std::nullopt;
    return rapporto_assente(std::string(installatore_assente()));
}

Esito<json> crea_consenso(std::string_view cartella, std::string_view modulo, std::string_view testo_consenso,
                          std::span<const std::string> argomenti) {
    // Nothing is recorded for an installation that cannot run, and no Node starts for it.
    if (auto impossibile = installazione_impossibile()) return std::move(*impossibile);
    const json richiesta = {{"azione", "installa-modulo"}, {"cartella", cartella}, {"livello", "L1"},
                            {"modulo", modulo}, {"testo", testo_consenso}};
    PROVA_ASSEGNA(script, script_installatore());
    PROVA_ASSEGNA(risposta, pannello::esegui_pannello_mjs("consenso", testo_json(richiesta)));
    const json* file = membro(risposta, "file");
    if (!file || !file->is_string())
        return errore(TipoErrore::Formato, std::string(tr("consenso non creato", "consent not created")));

    const auto home = percorsi::cartella_home();
    const auto node = comune::scegli_node(home);
    if (!node)
        return errore(TipoErrore::Avvio, std::string(tr("Node.js non trovato, né sul Mac né dentro l'app.",
                                                        "Node.js not found, neither on the Mac nor inside the app.")));

    processo::DescrizioneComando comando{
        .programma = node->percorso,
        .argomenti = {script, std::string(modulo), "--cartella", std::string(cartella), "--consenso",
                      file->get<std::string>()},
        .cartella_lavoro = std::string(cartella),
    };
    comando.argomenti.insert(comando.argomenti.end(), argomenti.begin(), argomenti.end());
    const std::string programmi[] = {node->percorso};
    comune::ambiente_base(comando, home, programmi, {});
    // The installer's switches come from this command alone, never from the application's own
    // environment.
    for (const auto& voce : processo::ambiente_attuale())
        if (voce.starts_with("INSTALLA_")) comando.togli.emplace_back(voce.substr(0, voce.find('=')));
    if (e_a_secco()) variabili_a_secco(comando);

    PROVA_ASSEGNA(uscita, comune::esegui_processo(comando, std::nullopt, modulo == "vocali" ? secondi_vocali : secondi_modulo));
    if (auto rapporto = comune::leggi_json_uscita(uscita.uscita)) return std::move(*rapporto);
    const auto righe = testo::righe(uscita.errori);
    const std::string messaggio = std::string(tr("Installazione senza risposta. ", "The installation didn’t answer. ")) +
                                  std::string(righe.empty() ? std::string_view() : righe.back());
    return errore(TipoErrore::Formato, std::string(testo::taglia(messaggio)));
}

}  // namespace vrk::connessioni
