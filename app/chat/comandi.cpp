// The chat's commands: send a message, answer a question, stop, start a new conversation, the
// chat's state, the yes-always rules, the approvals register, the confirmation of a stopped
// action, the attachments and the stop query.
#include "app/chat/figlio.hpp"
#include "app/chat/regole/regole.hpp"
#include "app/chat/sessioni.hpp"
#include "app/chat/stato.hpp"

#include "app/comune/cartella.hpp"
#include "app/comune/conferma.hpp"
#include "app/comune/log.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/apri.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/testo.hpp"

#include <array>
#include <filesystem>
#include <functional>
#include <system_error>
#include <variant>

namespace vrk::chat {

namespace {

using namespace interno;

constexpr std::size_t massimo_messaggio = 8000;
constexpr std::size_t massimo_cosa = 300;
constexpr auto comandi_pannello = std::to_array<std::string_view>({"impara", "sera", "recap", "prossimo-passo"});

std::unexpected<Errore> rifiuto(std::string_view it, std::string_view en) {
    return errore(TipoErrore::Argomenti, std::string(tr(it, en)));
}
std::unexpected<Errore> chat_non_disponibile() { return rifiuto("chat non disponibile", "chat not available"); }
std::unexpected<Errore> claude_chiuso() { return rifiuto("Claude si è chiuso: riprova.", "Claude closed: try again."); }

// The work folder of a chat command: the shared folder check, and the folder must exist.
Esito<std::string> cartella_sistema(std::string_view cartella) {
    PROVA_ASSEGNA(accettata, comune::valida_cartella(cartella, percorsi::cartella_home(), e_a_secco()));
    std::error_code errore;
    if (!std::filesystem::is_directory(percorsi::percorso_fs(accettata), errore))
        return rifiuto("La cartella del sistema non c'è più.", "Your system’s folder is gone.");
    return accettata;
}

bool e_file(const std::string& percorso) {
    std::error_code errore;
    return std::filesystem::is_regular_file(percorsi::percorso_fs(percorso), errore);
}

// An entry that exists and is not a folder, links followed.
bool e_non_cartella(const std::string& percorso) {
    std::error_code errore;
    const auto stato = std::filesystem::status(percorsi::percorso_fs(percorso), errore);
    return !errore && std::filesystem::exists(stato) && !std::filesystem::is_directory(stato);
}

// The running child may take this message: same folder, stop word, language, permission mode and
// model as now, and still alive.
bool figlio_adatto(SessioneClaude& figlio, const ConfigurazioneChat& configurazione, std::string_view cartella,
                   std::string_view stop) {
    if (percorsi::componenti_percorso(figlio.cartella) != percorsi::componenti_percorso(cartella)) return false;
    if (figlio.stop != stop || figlio.inglese != inglese() || figlio.auto_impostato != configurazione.modo_auto) return false;
    if (figlio.modello != modello_valido(configurazione.modello)) return false;
    const auto finito = figlio.processo.controlla();
    return finito && !finito->has_value();
}

std::string registro_di(std::string_view cartella) {
    return percorsi::unisci_percorso(cartella, {"registro", "approvazioni.md"});
}

// The yes-always list of the folder rewritten; then, when no turn runs, the child goes so that
// the next message starts one with the new list.
void cambia_sempre(const ContestoChat& contesto, std::string_view cartella, const std::function<std::vector<std::string>(std::vector<std::string>)>& cambia) {
    cambia_voce_cartella(contesto.configurazione->file_chat, cartella,
                         [&](json& voce) { voce["sempre"] = cambia(regole_sempre_salvate(voce)); });
}

void chiudi_se_fermo(const ContestoChat& contesto) {
    Blocco stato(*contesto.condiviso);
    if (stato.avvelenato() || stato->turno_in_corso) return;
    (void)chiudi_turno(*stato);
}

std::string pulisci_cosa(std::string_view cosa) {
    std::string pulito;
    std::size_t caratteri = 0;
    for (std::size_t pos = 0; pos < cosa.size() && caratteri < massimo_cosa;) {
        const auto c = testo::leggi_carattere(cosa, pos).value_or(U'\uFFFD');
        if (c < 32 || (c >= 127 && c <= 159)) continue;
        testo::aggiungi_carattere(pulito, c);
        ++caratteri;
    }
    return pulito;
}

}  // namespace

Esito<json> chat_invia(guscio::Applicazione& app, Chat& chat, std::string cartella_data, std::string messaggio_dato) {
    PROVA_ASSEGNA(cartella, cartella_sistema(cartella_data));
    const std::string messaggio(testo::taglia(messaggio_dato));
    const auto caratteri = testo::conta_caratteri(messaggio);
    if (caratteri == 0 || caratteri > massimo_messaggio)
        return rifiuto("Scrivi un messaggio (al massimo 8000 caratteri).", "Write a message (8000 characters at most).");
    PROVA_ASSEGNA(contesto, prepara_contesto_chat(app, chat));
    const auto stop = regole::interruttori_stop(contesto.configurazione->home);
    // Reading ~/.claude.json takes milliseconds per MiB: not under the lock that the window's
    // own commands take too.
    prepara_fidata(contesto.configurazione->home, cartella);
    // Likewise the Node's answer to --version and the hook's answer to its probe: asked here,
    // remembered for the start below.
    (void)comune::scegli_node_ricordato(contesto.configurazione->home);
    (void)gancio_pronto(cartella, contesto.configurazione->home);

    Lotto lotto;
    bool ripresa = false;
    bool avviato = false;
    std::uint64_t generazione = 0;
    {
        Blocco stato(*contesto.condiviso);
        if (stato.avvelenato()) return chat_non_disponibile();
        if (stato->turno_in_corso)
            return rifiuto("Claude sta ancora rispondendo: aspetta, oppure premi «Ferma».",
                           "Claude is still answering: wait, or press “Stop”.");
        if (!stato->figlio || !figlio_adatto(*stato->figlio, *contesto.configurazione, cartella, stop))
            lotto = chiudi_turno(*stato);
        if (!stato->figlio) {
            auto esito = avvia_claude_chat(contesto, *stato, cartella, stop, lotto);
            if (!esito) {
                stato.rilascia();
                (void)consegna(contesto, std::move(lotto));
                return std::unexpected(std::move(esito).error());
            }
            ripresa = *esito;
            avviato = true;
        }
        lotto.scrivi_al_figlio(*stato, turno_utente(messaggio));
        stato->turno_in_corso = true;
        stato->fermato = false;
        stato->messaggio_in_sospeso.reset();
        if (ripresa && !stato->init_visto) stato->messaggio_in_sospeso = messaggio;
        generazione = stato->generazione;
    }
    const json risultato = {{"avviato", avviato}, {"ok", true}, {"ripresa", ripresa}, {"stop", stop}};
    if (consegna(contesto, std::move(lotto))) return risultato;

    // The child is gone. A resumed conversation that Claude Code no longer has ends its child at
    // once: the reader notices that and sends the message again in a new conversation.
    Lotto chiusura;
    {
        Blocco stato(*contesto.condiviso);
        if (stato.avvelenato()) return claude_chiuso();
        if (stato->generazione != generazione) return ripresa ? Esito<json>(risultato) : claude_chiuso();
        if (ripresa && !stato->init_visto) return risultato;
        chiusura = chiudi_turno(*stato);
    }
    (void)consegna(contesto, std::move(chiusura));
    return claude_chiuso();
}

Esito<void> chat_rispondi(guscio::Applicazione& app, Chat& chat, std::string id, std::string scelta) {
    PROVA_ASSEGNA(contesto, prepara_contesto_chat(app, chat));
    if (scelta != "si" && scelta != "no" && scelta != "sempre") return rifiuto("Risposta sconosciuta.", "Unknown answer.");
    const auto& configurazione = *contesto.configurazione;
    const auto stop = regole::interruttori_stop(configurazione.home);

    Lotto lotto;
    Domanda domanda;
    regole::VoceRegistro voce{};
    {
        Blocco stato(*contesto.condiviso);
        if (stato.avvelenato()) return chat_non_disponibile();
        const auto numero = numero_domanda(id);
        const auto trovata = numero ? stato->domande.find(*numero) : stato->domande.end();
        if (trovata == stato->domande.end())
            return rifiuto("Questa richiesta non vale più: Claude ha già finito o è stato fermato.",
                           "This request no longer applies: Claude has already finished or was stopped.");
        domanda = std::move(trovata->second);
        stato->domande.erase(trovata);
        if (!stato->figlio || stato->figlio->generazione != domanda.generazione)
            return rifiuto("Questa richiesta non vale più: Claude ha già finito o è stato fermato.",
                           "This request no longer applies: Claude has already finished or was stopped.");

        lotto.eventi.push_back({{"id", id}, {"scelta", scelta}, {"tipo", "permesso-chiuso"}});
        json risposta;
        if (scelta == "no") {
            risposta = regole::risposta_nega(domanda.id_richiesta, regole::rifiuto("no del cliente"));
            voce = regole::registro::no_cliente;
        } else if (!stop.empty()) {
            const auto frase = regole::frase_stop(stop);
            lotto.eventi.push_back({{"testo", frase}, {"tipo", "bloccato"}});
            risposta = regole::risposta_nega(domanda.id_richiesta, frase);
            voce = regole::registro::negato_stop;
        } else if (scelta == "sempre" && domanda.regola) {
            aggiungi_sempre(configurazione.file_chat, domanda.cartella, *domanda.regola);
            risposta = regole::risposta_consenti(domanda.id_richiesta, domanda.ingresso, regole::aggiornamento_permessi(*domanda.regola));
            voce = regole::registro::si_sempre;
        } else {
            risposta = regole::risposta_consenti(domanda.id_richiesta, domanda.ingresso);
            voce = regole::registro::si_questa_volta;
        }
        lotto.scrivi_al_figlio(*stato, risposta);
    }
    const bool scritta = consegna(contesto, std::move(lotto));
    regole::scrivi_registro_approvazioni(domanda.cartella, configurazione.home, domanda.strumento,
                                         regole::descrivi_richiesta(domanda.strumento, domanda.ingresso, domanda.cartella),
                                         voce.decisione, voce.chi);
    if (!scritta) return claude_chiuso();
    return {};
}

Esito<void> chat_ferma(guscio::Applicazione& app, Chat& chat) {
    PROVA_ASSEGNA(contesto, prepara_contesto_chat(app, chat));
    interrompi_turno(contesto, PerStop::No);
    return {};
}

Esito<void> chat_nuova(guscio::Applicazione& app, Chat& chat, std::string cartella_data) {
    PROVA_ASSEGNA(cartella, cartella_sistema(cartella_data));
    PROVA_ASSEGNA(contesto, prepara_contesto_chat(app, chat));
    Lotto lotto;
    {
        Blocco stato(*contesto.condiviso);
        if (!stato.avvelenato()) {
            lotto = chiudi_turno(*stato);
            stato->id_sessione.reset();
        }
    }
    dimentica_sessione_cartella(contesto.configurazione->file_chat, cartella);
    (void)consegna(contesto, std::move(lotto));
    return {};
}

Esito<json> chat_stato(guscio::Applicazione& app, Chat& chat, std::string cartella_data) {
    PROVA_ASSEGNA(cartella, cartella_sistema(cartella_data));
    auto contesto = prepara_contesto_chat(app, chat);
    if (!contesto)
        return json{{"comandi", json::array()}, {"errore", contesto.error().messaggio}, {"in_corso", false}, {"motivo", "assente"},
                    {"sempre", json::array()}, {"sessione", false}, {"stop", regole::interruttori_stop(percorsi::cartella_home())}};
    const json voce = voce_cartella_chat(contesto->configurazione->file_chat, cartella);
    bool in_corso = false;
    {
        Blocco stato(*contesto->condiviso);
        in_corso = !stato.avvelenato() && stato->turno_in_corso;
    }
    json comandi = json::array();
    for (auto nome : comandi_pannello) {
        const auto comando = percorsi::unisci_percorso(cartella, {".claude", "commands", std::string(nome) + ".md"});
        const auto skill = percorsi::unisci_percorso(cartella, {".claude", "skills", nome, "SKILL.md"});
        if (e_file(comando) || e_file(skill)) comandi.push_back(nome);
    }
    return json{{"comandi", std::move(comandi)},
                {"in_corso", in_corso},
                {"registro", e_file(registro_di(cartella))},
                {"sempre", regole_sempre(voce)},
                {"sessione", sessione_cartella(voce).has_value()},
                {"stop", regole::interruttori_stop(contesto->configurazione->home)}};
}

Esito<void> chat_revoca(guscio::Applicazione& app, Chat& chat, std::string cartella_data, std::string regola) {
    PROVA_ASSEGNA(cartella, cartella_sistema(cartella_data));
    PROVA_ASSEGNA(contesto, prepara_contesto_chat(app, chat));
    cambia_sempre(contesto, cartella, [&](std::vector<std::string> regole) {
        std::erase(regole, regola);
        return regole;
    });
    regole::scrivi_registro_approvazioni(cartella, contesto.configurazione->home, "Bash", regole::contenuto_regola(regola),
                                         regole::registro::revocato.decisione, regole::registro::revocato.chi);
    chiudi_se_fermo(contesto);
    return {};
}

Esito<void> chat_dimentica(guscio::Applicazione& app, Chat& chat, std::string cartella_data) {
    PROVA_ASSEGNA(cartella, cartella_sistema(cartella_data));
    PROVA_ASSEGNA(contesto, prepara_contesto_chat(app, chat));
    cambia_sempre(contesto, cartella, [](std::vector<std::string>) { return std::vector<std::string>(); });
    regole::scrivi_registro_approvazioni(cartella, contesto.configurazione->home, "tutti", "tutti i «sì, sempre»",
                                         regole::registro::revocati.decisione, regole::registro::revocati.chi);
    chiudi_se_fermo(contesto);
    return {};
}

Esito<void> chat_apri_registro(std::string cartella_data) {
    PROVA_ASSEGNA(cartella, cartella_sistema(cartella_data));
    const auto registro = registro_di(cartella);
    if (!e_non_cartella(registro))
        return rifiuto("Il registro è ancora vuoto: si riempie quando Claude chiede un permesso.",
                       "The log is still empty: it fills up when Claude asks for permission.");
    if (e_a_secco()) {
        comune::scrivi_log_installer(apri::riga_apertura(registro) + " (registro delle approvazioni)");
        return {};
    }
    return apri::apri_con_sistema(registro);
}

Esito<json> chat_conferma_mac(guscio::Applicazione& app, std::optional<std::string> cosa) {
    const auto pulito = pulisci_cosa(cosa.value_or(""));
    const std::string testo =
        pulito.empty() ? std::string(tr("Claude si è fermato davanti a un'azione che può cambiare qualcosa fuori dalla cartella del sistema o verso l'esterno. Confermi che può farla, una volta?",
                                        "Claude stopped before an action that can change something outside your system’s folder or towards the outside. Do you confirm it can do it, once?"))
                       : std::string(tr("Claude si è fermato davanti a questa azione: ", "Claude stopped before this action: ")) + pulito +
                             std::string(tr(". Confermi che può farla, una volta?", ". Do you confirm it can do it, once?"));
    const bool confermato = comune::chiedi_conferma(app, tr("Confermi l'azione?", "Confirm the action?"), testo,
                                                    tr("Conferma", "Confirm"), "No");
    // The sentence grants the action in the customer's name: it exists only after a yes.
    std::string messaggio;
    if (confermato)
        messaggio = pulito.empty() ? std::string(tr("Confermo dal Mac: puoi fare l'azione su cui ti eri fermato, una volta.",
                                                    "I confirm from the Mac: you can do the action you stopped on, once."))
                                   : std::string(tr("Confermo dal Mac: puoi fare questa azione, una volta: ",
                                                    "I confirm from the Mac: you can do this action, once: ")) + pulito;
    return json{{"confermato", confermato}, {"messaggio", messaggio}};
}

Esito<json> chat_allega(guscio::Applicazione& app, std::string cartella) { return regole::chat_allega(app.dialoghi, cartella); }

Esito<bool> stop_acceso() { return !regole::interruttori_stop(percorsi::cartella_home()).empty(); }

}  // namespace vrk::chat
