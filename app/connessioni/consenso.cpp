#include "app/connessioni/ascolto.hpp"
#include "app/connessioni/connessioni.hpp"

#include "app/comune/ambiente_figli.hpp"
#include "app/comune/file.hpp"
#include "app/comune/kit.hpp"
#include "app/comune/processo.hpp"
#include "app/comune/programmi.hpp"
#include "app/comune/redazione.hpp"
#include "app/pannello/pannello.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"

namespace vrk::connessioni {

using interno::rapporto_fallito;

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

constexpr Testo consenso_non_registrato{"Non sono riuscito a registrare il tuo consenso, quindi non ho installato niente: ",
                                        "I couldn’t record your consent, so I installed nothing: "};
constexpr Testo installazione_senza_risposta{"Installazione senza risposta.", "The installation didn’t answer."};

std::string senza_risposta(std::string_view dettaglio) {
    std::string messaggio(installazione_senza_risposta());
    if (!dettaglio.empty()) messaggio.append(" ").append(dettaglio);
    return messaggio;
}

// The panel script's own words when it refused, else what went wrong.
std::string perche_niente_consenso(const Esito<json>& risposta) {
    if (!risposta) return risposta.error().messaggio;
    const json* errore = membro(*risposta, "errore");
    if (errore && errore->is_string() && !errore->get_ref<const std::string&>().empty()) return errore->get<std::string>();
    return std::string(tr("il pannello non ha risposto come doveva.", "the panel didn’t answer as it should."));
}

}  // namespace

json interno::rapporto_fallito(std::string messaggio) {
    return {{"messaggio", std::move(messaggio)}, {"ok", false}, {"righe", json::array()}};
}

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
    auto script = script_installatore();
    if (!script) return rapporto_fallito(script.error().messaggio);
    const auto risposta = pannello::esegui_pannello_mjs("consenso", testo_json(richiesta));
    const json* file = risposta ? membro(*risposta, "file") : nullptr;
    if (!file || !file->is_string())
        return rapporto_fallito(std::string(consenso_non_registrato()) + perche_niente_consenso(risposta));

    const auto home = percorsi::cartella_home();
    const auto node = comune::scegli_node(home);
    if (!node)
        return rapporto_fallito(std::string(tr("Node.js non trovato, né sul Mac né dentro l'app.",
                                               "Node.js not found, neither on the Mac nor inside the app.")));

    processo::DescrizioneComando comando{
        .programma = node->percorso,
        .argomenti = {*script, std::string(modulo), "--cartella", std::string(cartella), "--consenso",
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

    auto uscita = comune::esegui_processo(comando, std::nullopt, modulo == "vocali" ? secondi_vocali : secondi_modulo);
    if (!uscita) return rapporto_fallito(senza_risposta(uscita.error().messaggio));
    if (auto rapporto = comune::leggi_json_uscita(uscita->uscita)) return std::move(*rapporto);
    // The installer's last words may name the customer's folders or carry a secret.
    return rapporto_fallito(senza_risposta(comune::maschera_uscita(uscita->errori, home)));
}

}  // namespace vrk::connessioni
