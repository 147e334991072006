// One message of Claude Code's stream-JSON output, handled for the running child with the chat
// lock held: streamed text and tool calls become events, the session id is kept, tool calls that
// Claude Code decided by itself go into the approvals register, permission requests are answered
// or put to the customer, and the result ends the turn.
#include "app/chat/regole/regole.hpp"
#include "app/chat/sessioni.hpp"
#include "app/chat/stato.hpp"

#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"
#include "piattaforma/unicode.hpp"

#include <algorithm>
#include <variant>

namespace vrk::chat::interno {

namespace {

namespace reg = regole::registro;

constexpr Testo testo_conferma_mac{"Mi fermo qui: questa azione va confermata sul Mac.",
                                   "I’ll stop here: this action needs to be confirmed on the Mac."};
constexpr std::size_t massimo_cosa = 300;
constexpr std::size_t messaggi_ricordati = 8;
// The tool input is read where it stands in the parsed line, not copied: only a question kept
// for the customer takes a copy.
const json json_nullo;

// A member of the expected type; a member of another type counts as absent.
const std::string* testo_di(const json& oggetto, std::string_view chiave) {
    const json* valore = membro(oggetto, chiave);
    return valore && valore->is_string() ? &valore->get_ref<const std::string&>() : nullptr;
}
std::string testo_o_vuoto(const json& oggetto, std::string_view chiave) {
    const auto* valore = testo_di(oggetto, chiave);
    return valore ? *valore : std::string();
}
const json* oggetto_di(const json& oggetto, std::string_view chiave) {
    const json* valore = membro(oggetto, chiave);
    return valore && valore->is_object() ? valore : nullptr;
}
const json* lista_di(const json& oggetto, std::string_view chiave) {
    const json* valore = membro(oggetto, chiave);
    return valore && valore->is_array() ? valore : nullptr;
}
bool vero(const json& oggetto, std::string_view chiave) {
    const json* valore = membro(oggetto, chiave);
    return valore && valore->is_boolean() && valore->get<bool>();
}
bool contiene(std::string_view testo, std::string_view parte) { return testo.find(parte) != std::string_view::npos; }

std::string cartella_figlio(const StatoChat& stato) { return stato.figlio ? stato.figlio->cartella : std::string(); }

json evento_conferma_mac(std::optional<std::string_view> cosa, bool scheda) {
    json evento = {{"scheda", scheda}, {"testo", testo_conferma_mac()}, {"tipo", "conferma-mac"}};
    if (cosa) evento["cosa"] = std::string(testo::primi_caratteri(*cosa, massimo_cosa));
    return evento;
}

void registra(const ConfigurazioneChat& configurazione, const StatoChat& stato, std::string_view strumento,
              std::string_view descrizione, std::string_view decisione, std::string_view chi) {
    regole::scrivi_registro_approvazioni(cartella_figlio(stato), configurazione.home, strumento, descrizione, decisione, chi);
}

void gestisci_sistema(const json& m, const ConfigurazioneChat& configurazione, StatoChat& stato) {
    const auto* sottotipo = testo_di(m, "subtype");
    const auto* id = testo_di(m, "session_id");
    gestisci_sistema_campi(sottotipo ? std::optional<std::string>(*sottotipo) : std::nullopt,
                           id ? std::optional<std::string>(*id) : std::nullopt, configurazione, stato);
}

void gestisci_flusso(const json& m, StatoChat& stato, Lotto& lotto) {
    EventoFlusso letto;
    if (const json* evento = oggetto_di(m, "event")) {
        letto.evento = true;
        if (const auto* tipo = testo_di(*evento, "type")) letto.tipo = *tipo;
        if (const json* messaggio = oggetto_di(*evento, "message"))
            if (const auto* id = testo_di(*messaggio, "id")) letto.id_messaggio = *id;
        if (const json* delta = oggetto_di(*evento, "delta")) {
            letto.delta = true;
            if (const auto* tipo = testo_di(*delta, "type")) letto.tipo_delta = *tipo;
            if (const auto* testo = testo_di(*delta, "text")) letto.testo = *testo;
        }
    }
    gestisci_evento_flusso(letto, stato, lotto);
}

void gestisci_assistente(const json& m, StatoChat& stato, Lotto& lotto) {
    const json* messaggio = oggetto_di(m, "message");
    if (!messaggio) return;
    const json* contenuto = lista_di(*messaggio, "content");
    if (!contenuto) return;
    const auto id = testo_o_vuoto(*messaggio, "id");
    const bool sintetico = testo_o_vuoto(*messaggio, "model") == "<synthetic>";
    const auto cartella = cartella_figlio(stato);
    for (const auto& blocco : *contenuto) {
        const auto tipo = testo_o_vuoto(blocco, "type");
        if (tipo == "tool_use") {
            const auto nome = testo_o_vuoto(blocco, "name");
            const json* trovato = membro(blocco, "input");
            const json& ingresso = trovato ? *trovato : json_nullo;
            lotto.eventi.push_back({{"nome", nome}, {"testo", regole::descrivi_strumento(nome, ingresso, cartella)}, {"tipo", "strumento"}});
            if (const auto* id_uso = testo_di(blocco, "id")) {
                auto& in_corso = regole::e_strumento_sola_lettura(nome) ? stato.letture_in_corso : stato.strumenti_in_corso;
                in_corso[*id_uso] = {nome, regole::descrivi_richiesta(nome, ingresso, cartella)};
            }
        } else if (tipo == "text" && !sintetico) {
            // Each block reaches the page once: streamed blocks are part of the joined deltas.
            const auto* testo = testo_di(blocco, "text");
            if (!testo || testo->empty()) continue;
            auto& mostrato = stato.messaggi_mostrati[id];
            if (mostrato.flusso.find(*testo) != std::string::npos || !mostrato.blocchi.insert(*testo).second) continue;
            lotto.eventi.push_back({{"delta", *testo}, {"tipo", "testo"}});
        }
    }
}

// The reason a hook gave for refusing the call, when one did: Claude Code marks the result as
// refused by a hook and puts its own lead ("PreToolUse:Read hook error: ") before the reason, and
// a refusal by exit status also the hook's command in brackets.
std::optional<std::string> rifiuto_del_gancio(const json& m, const json& blocco, std::string_view id_uso) {
    if (!vero(blocco, "is_error")) return std::nullopt;
    const auto* contenuto = testo_di(blocco, "content");
    if (!contenuto) return std::nullopt;
    std::string_view testo = *contenuto;
    std::optional<std::string> inizio;
    if (const json* meta = lista_di(m, "tool_result_meta"))
        for (const auto& voce : *meta) {
            if (testo_o_vuoto(voce, "id") != id_uso || testo_o_vuoto(voce, "refused_by") != "hook") continue;
            const json* decisione = oggetto_di(voce, "permission_decision");
            const json* cornice = decisione ? oggetto_di(*decisione, "hook_framing") : nullptr;
            inizio = cornice ? testo_o_vuoto(*cornice, "lead") : std::string();
        }
    if (!inizio) {
        constexpr std::string_view errore_gancio = " hook error: ";
        const auto at = testo.find(errore_gancio);
        if (!testo.starts_with("PreToolUse:") || at == std::string_view::npos) return std::nullopt;
        inizio = std::string(testo.substr(0, at + errore_gancio.size()));
    }
    if (testo.starts_with(*inizio)) testo.remove_prefix(inizio->size());
    if (testo.starts_with('[')) {
        const auto fine_comando = testo.find("]: ");
        if (fine_comando != std::string_view::npos) testo.remove_prefix(fine_comando + 3);
    }
    return std::string(testo::taglia(testo));
}

void gestisci_utente(const json& m, const ConfigurazioneChat& configurazione, StatoChat& stato, Lotto& lotto) {
    const json* messaggio = oggetto_di(m, "message");
    const json* contenuto = messaggio ? lista_di(*messaggio, "content") : nullptr;
    if (!contenuto) return;
    std::optional<std::vector<std::string>> sempre;  // read once, and only when a result needs it
    for (const auto& blocco : *contenuto) {
        if (testo_o_vuoto(blocco, "type") != "tool_result") continue;
        const auto* id_uso = testo_di(blocco, "tool_use_id");
        if (!id_uso) continue;
        std::optional<StrumentoInCorso> strumento;
        bool lettura = false;
        for (auto* in_corso : {&stato.strumenti_in_corso, &stato.letture_in_corso}) {
            const auto voce = in_corso->find(*id_uso);
            if (voce == in_corso->end()) continue;
            strumento = std::move(voce->second);
            lettura = in_corso == &stato.letture_in_corso;
            in_corso->erase(voce);
        }
        // The application's hook refused it before Claude Code ran it: as a refusal of the
        // chat's rules, the customer sees it and the register keeps it, reads included.
        if (auto rifiuto = rifiuto_del_gancio(m, blocco, *id_uso)) {
            if (strumento)
                registra(configurazione, stato, strumento->nome, strumento->descrizione, reg::negato, reg::chi_negato_app(*rifiuto));
            lotto.eventi.push_back({{"testo", std::move(*rifiuto)}, {"tipo", "bloccato"}});
            continue;
        }
        if (!strumento || lettura) continue;

        const json* risultato = membro(blocco, "content");
        const auto testo = unicode::minuscolo_completo(testo_json(risultato ? *risultato : json(nullptr)));
        const bool errore = vero(blocco, "is_error");
        if (errore && regole::e_rifiuto_auto_mode(testo)) {
            registra(configurazione, stato, strumento->nome, strumento->descrizione, reg::fermato_auto.decisione, reg::fermato_auto.chi);
            lotto.eventi.push_back(evento_conferma_mac(strumento->descrizione, false));
        } else if (errore && (contiene(testo, "denied") || contiene(testo, "not allowed") || contiene(testo, "permission"))) {
            registra(configurazione, stato, strumento->nome, strumento->descrizione, reg::negato_fisso.decisione, reg::negato_fisso.chi);
        } else {
            if (!sempre) sempre = regole_sempre(voce_cartella_chat(configurazione.file_chat, cartella_figlio(stato)));
            const bool ridotta = stato.figlio && !stato.figlio->stop.empty();
            const bool modo_auto = stato.figlio && stato.figlio->modo_auto;
            const auto chi = reg::chi_consentito(strumento->nome, strumento->descrizione, *sempre, ridotta, modo_auto);
            registra(configurazione, stato, strumento->nome, strumento->descrizione, "consentito", chi);
        }
    }
}

// What Claude Code said at the end of the turn, for the error class and the lost-conversation
// test: the result text, the errors it listed, and the lines printed outside the stream.
std::string testo_risultato(const json& m, const StatoChat& stato) {
    std::string testo = testo_o_vuoto(m, "result");
    if (const json* errori = lista_di(m, "errors"))
        for (const auto& voce : *errori) {
            if (!voce.is_string()) continue;
            if (!testo.empty()) testo += '\n';
            testo += voce.get_ref<const std::string&>();
        }
    return testo + "\n" + stato.uscita_altro;
}

std::optional<long long> stato_http(const json& m) {
    const json* valore = membro(m, "api_error_status");
    if (!valore || !valore->is_number_integer()) return std::nullopt;
    const auto numero = valore->get<long long>();
    return numero >= 0 ? std::optional(numero) : std::nullopt;
}

std::string ultima_riga(std::string_view testo) {
    testo = regole::togli_fine_riga(testo);
    const auto a_capo = testo.rfind('\n');
    return std::string(a_capo == std::string_view::npos ? testo : testo.substr(a_capo + 1));
}

void gestisci_risultato(const json& m, const ConfigurazioneChat& configurazione, StatoChat& stato, Lotto& lotto) {
    stato.turno_in_corso = false;
    stato.strumenti_in_corso.clear();
    stato.letture_in_corso.clear();
    stato.in_decisione.clear();
    const bool fermato = std::exchange(stato.fermato, false);
    lotto.aggiungi(chiudi_richieste_aperte(stato, std::nullopt));

    const auto testo = testo_risultato(m, stato);
    const bool ripresa_fallita = testo_o_vuoto(m, "startup_failure_reason") == "resume_target_not_found" ||
                                 contiene(testo, "No conversation found");
    if (!stato.init_visto && stato.messaggio_in_sospeso && ripresa_fallita) {
        // No `fine`: the end of the output starts a new conversation with the same message.
        stato.conversazione_persa = true;
        return;
    }
    // A turn that Claude Code stopped, by our interrupt or its own, is no error for the customer.
    if (fermato || testo_o_vuoto(m, "terminal_reason").starts_with("aborted")) {
        lotto.eventi.push_back({{"fermato", true}, {"ok", true}, {"tipo", "fine"}});
        return;
    }
    const bool errore = vero(m, "is_error");
    if (errore && regole::e_rifiuto_auto_mode(unicode::minuscolo_completo(testo))) {
        lotto.eventi.push_back(evento_conferma_mac(std::nullopt, false));
        lotto.eventi.push_back({{"ok", true}, {"tipo", "fine"}});
        return;
    }
    if (!errore) {
        lotto.eventi.push_back({{"ok", true}, {"tipo", "fine"}});
        return;
    }
    std::string errori;
    {
        std::lock_guard blocco(stato.errori->mutex);
        errori = stato.errori->testo;
    }
    const auto classe = std::string(regole::classifica_errore_claude(testo + "\n" + errori, stato_http(m)));
    auto sintesi = testo_o_vuoto(m, "result");
    if (sintesi.empty()) sintesi = std::string(testo::taglia(testo));
    regole::salva_ultimo_errore(configurazione.home, "chat", classe, sintesi + " " + ultima_riga(errori));
    lotto.eventi.push_back({{"messaggio", regole::testo_errore_claude(classe)}, {"motivo", classe}, {"ok", false}, {"tipo", "fine"}});
}

void gestisci_richiesta(const json& m, const ConfigurazioneChat& configurazione, StatoChat& stato, Lotto& lotto) {
    if (!stato.figlio) return;
    const auto id_richiesta = testo_o_vuoto(m, "request_id");
    const json* richiesta = oggetto_di(m, "request");
    if (!richiesta || testo_o_vuoto(*richiesta, "subtype") != "can_use_tool") {
        lotto.scrivi_al_figlio(stato, regole::risposta_errore(id_richiesta));
        return;
    }
    // The call is registered with its decision, and not again at its result.
    if (const auto* id_uso = testo_di(*richiesta, "tool_use_id")) {
        stato.strumenti_in_corso.erase(*id_uso);
        stato.letture_in_corso.erase(*id_uso);
    }
    const json* ingresso = membro(*richiesta, "input");
    const json* suggerimenti = membro(*richiesta, "permission_suggestions");
    RichiestaPermesso presa{id_richiesta, testo_o_vuoto(*richiesta, "tool_name"), ingresso ? *ingresso : json(nullptr),
                            suggerimenti ? *suggerimenti : json(nullptr), stato.figlio->cartella, stato.figlio->generazione};
    if (stato.figlio->decisioni) {
        stato.in_decisione.insert(id_richiesta);
        if (stato.figlio->decisioni->manda(std::move(presa))) return;
        stato.in_decisione.erase(id_richiesta);
    }
    auto verdetto = decidi_richiesta(presa, configurazione);
    applica_verdetto(std::move(presa), std::move(verdetto), configurazione, stato, lotto);
}

// Claude Code withdrew a question (an interrupt while it was open): the card closes unanswered.
void gestisci_annullo(const json& m, const ConfigurazioneChat& configurazione, StatoChat& stato, Lotto& lotto) {
    const auto* id_richiesta = testo_di(m, "request_id");
    if (!id_richiesta || !stato.figlio) return;
    // Withdrawn while it was being decided: its verdict is no longer wanted.
    if (stato.in_decisione.erase(*id_richiesta) > 0) return;
    const auto domanda = std::find_if(stato.domande.begin(), stato.domande.end(), [&](const auto& voce) {
        return voce.second.id_richiesta == *id_richiesta && voce.second.generazione == stato.figlio->generazione;
    });
    if (domanda == stato.domande.end()) return;
    const auto& d = domanda->second;
    regole::scrivi_registro_approvazioni(d.cartella, configurazione.home, d.strumento,
                                         regole::descrivi_richiesta(d.strumento, d.ingresso, d.cartella),
                                         reg::non_fatto.decisione, reg::non_fatto.chi);
    lotto.eventi.push_back({{"id", id_domanda(domanda->first)}, {"scelta", "scaduto"}, {"tipo", "permesso-chiuso"}});
    stato.domande.erase(domanda);
}

constexpr Testo rifiuto_annidato{"La richiesta di Claude è annidata troppo in profondità per le regole dell'app: non si fa.",
                                 "Claude’s request is nested too deep for the app’s rules: it isn’t done."};
constexpr std::string_view risultato_annidato = "the result line was nested too deep to be read";

}  // namespace

void gestisci_sistema_campi(const std::optional<std::string>& sottotipo, const std::optional<std::string>& id,
                            const ConfigurazioneChat& configurazione, StatoChat& stato) {
    if (sottotipo != "init") return;
    stato.init_visto = true;
    stato.messaggio_in_sospeso.reset();
    if (!id || !e_id_sessione(*id) || stato.id_sessione == *id) return;
    stato.id_sessione = *id;
    if (stato.figlio) salva_sessione_cartella(configurazione.file_chat, stato.figlio->cartella, *id);
}

VerdettoRichiesta decidi_richiesta(const RichiestaPermesso& r, const ConfigurazioneChat& configurazione) {
    const auto stop = regole::interruttori_stop(configurazione.home);
    VerdettoRichiesta verdetto{configurazione.decidi(r.strumento, r.ingresso, r.cartella, configurazione.home, stop),
                               regole::descrivi_richiesta(r.strumento, r.ingresso, r.cartella), std::nullopt};
    if (std::holds_alternative<regole::Chiedi>(verdetto.decisione) && r.strumento == "Bash")
        verdetto.regola = regole::regola_suggerita(r.suggerimenti, r.cartella, configurazione.home);
    return verdetto;
}

void applica_verdetto(RichiestaPermesso r, VerdettoRichiesta v, const ConfigurazioneChat& configurazione, StatoChat& stato,
                      Lotto& lotto) {
    if (std::holds_alternative<regole::Consenti>(v.decisione)) {
        lotto.scrivi_al_figlio(stato, regole::risposta_consenti(r.id_richiesta, r.ingresso));
        if (!regole::e_strumento_sola_lettura(r.strumento))
            registra(configurazione, stato, r.strumento, v.descrizione, reg::consentito_app.decisione, reg::consentito_app.chi);
        return;
    }
    if (const auto* rifiuto = std::get_if<regole::Rifiuta>(&v.decisione)) {
        lotto.scrivi_al_figlio(stato, regole::risposta_nega(r.id_richiesta, rifiuto->testo));
        registra(configurazione, stato, r.strumento, v.descrizione, reg::negato, reg::chi_negato_app(rifiuto->testo));
        lotto.eventi.push_back({{"testo", rifiuto->testo}, {"tipo", "bloccato"}});
        return;
    }
    const auto& domanda = std::get<regole::Chiedi>(v.decisione);
    if (stato.figlio && stato.figlio->modo_auto) lotto.eventi.push_back(evento_conferma_mac(std::nullopt, true));
    const auto numero = ++stato.contatore_domande;
    json contenuto = nullptr;
    if (v.regola) {
        auto testo = regole::contenuto_regola(*v.regola);
        if (!testo.empty()) contenuto = std::move(testo);
    }
    lotto.eventi.push_back({{"comando", domanda.comando},
                            {"id", id_domanda(numero)},
                            {"regola", std::move(contenuto)},
                            {"sempre", v.regola.has_value()},
                            {"spiegazione", domanda.spiegazione},
                            {"tipo", "permesso"},
                            {"titolo", domanda.titolo}});
    stato.domande[numero] = Domanda{std::move(r.id_richiesta), std::move(r.cartella), std::move(r.strumento), std::move(r.ingresso),
                                    std::move(v.regola), r.generazione};
}

Lotto gestisci_troppo_annidato(const CampiSuperficie& campi, const ConfigurazioneChat& configurazione, StatoChat& stato) {
    Lotto lotto;
    if (campi.tipo == "result") {
        // The turn still ends, as an error: what the result said cannot be known.
        json risultato = {{"type", "result"}, {"is_error", true}, {"result", risultato_annidato}};
        if (campi.terminal_reason) risultato["terminal_reason"] = *campi.terminal_reason;
        return gestisci_messaggio_claude(risultato, configurazione, stato);
    }
    if (campi.tipo != "control_request" || !stato.figlio) return lotto;
    const auto id_richiesta = campi.id_richiesta.value_or("");
    if (campi.sottotipo != "can_use_tool") {
        lotto.scrivi_al_figlio(stato, regole::risposta_errore(id_richiesta));
        return lotto;
    }
    const auto strumento = campi.strumento.value_or("");
    if (campi.id_uso) {
        stato.strumenti_in_corso.erase(*campi.id_uso);
        stato.letture_in_corso.erase(*campi.id_uso);
    }
    const std::string testo(rifiuto_annidato());
    lotto.scrivi_al_figlio(stato, regole::risposta_nega(id_richiesta, testo));
    registra(configurazione, stato, strumento, "", reg::negato, reg::chi_negato_app(testo));
    lotto.eventi.push_back({{"testo", testo}, {"tipo", "bloccato"}});
    return lotto;
}

void gestisci_evento_flusso(const EventoFlusso& evento, StatoChat& stato, Lotto& lotto) {
    if (!evento.evento || !evento.tipo) return;
    if (*evento.tipo == "message_start") {
        stato.messaggio_corrente = evento.id_messaggio.value_or("");
        // A whole copy follows its own stream closely: older messages need not be remembered.
        if (stato.messaggi_mostrati.size() >= messaggi_ricordati)
            std::erase_if(stato.messaggi_mostrati, [&](const auto& voce) { return voce.first != stato.messaggio_corrente; });
        return;
    }
    if (*evento.tipo != "content_block_delta" || evento.tipo_delta != "text_delta" || !evento.testo) return;
    stato.messaggi_mostrati[stato.messaggio_corrente].flusso += *evento.testo;
    lotto.eventi.push_back({{"delta", *evento.testo}, {"tipo", "testo"}});
}

Lotto gestisci_messaggio_claude(const json& m, const ConfigurazioneChat& configurazione, StatoChat& stato) {
    Lotto lotto;
    const auto* tipo = testo_di(m, "type");
    if (!tipo) return lotto;
    if (*tipo == "stream_event")
        gestisci_flusso(m, stato, lotto);
    else if (*tipo == "assistant")
        gestisci_assistente(m, stato, lotto);
    else if (*tipo == "user")
        gestisci_utente(m, configurazione, stato, lotto);
    else if (*tipo == "system")
        gestisci_sistema(m, configurazione, stato);
    else if (*tipo == "result")
        gestisci_risultato(m, configurazione, stato, lotto);
    else if (*tipo == "control_request")
        gestisci_richiesta(m, configurazione, stato, lotto);
    else if (*tipo == "control_cancel_request")
        gestisci_annullo(m, configurazione, stato, lotto);
    return lotto;
}

}  // namespace vrk::chat::interno
