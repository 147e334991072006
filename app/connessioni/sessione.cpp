#include "app/connessioni/sessione.hpp"

#include "app/comune/ambiente_figli.hpp"
#include "app/comune/canale.hpp"
#include "app/comune/processo.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/processo.hpp"
#include "piattaforma/testo.hpp"

#include <system_error>
#include <thread>

namespace vrk::connessioni {

namespace interno {

namespace {

constexpr std::size_t massimo_testo_errore = 120;
// A request line is far below the size a pipe takes in one piece; this bounds a child that has
// stopped reading.
constexpr std::chrono::milliseconds attesa_scrittura{2000};

using Orologio = std::chrono::steady_clock;

}  // namespace

json voce_risposta(const json& risposta) {
    const json* tipo = membro(risposta, "subtype");
    if (tipo && *tipo == "success") {
        const json* carico = membro(risposta, "response");
        return carico ? *carico : json(nullptr);
    }
    const json* errore = membro(risposta, "error");
    return json{{"errore", errore ? *errore : json(nullptr)}};
}

Conversazione::Conversazione(std::span<const json> richieste, Riprova riprova, std::uint64_t tempo_massimo)
    : m_richieste(richieste), m_riprova(std::move(riprova)), m_tempo_massimo(tempo_massimo) {
    m_risposte.reserve(richieste.size());
}

std::string Conversazione::riga_inizio() { return riga_richiesta_controllo(id_inizio, {{"subtype", "initialize"}}); }

std::string Conversazione::riga_corrente() const {
    return riga_richiesta_controllo(m_atteso, m_richieste[m_numero - 1]);
}

std::string Conversazione::riga_ripetuta(std::chrono::milliseconds trascorso) {
    m_atteso = "vrk-" + std::to_string(m_numero) + "-" + std::to_string(trascorso.count());
    return riga_corrente();
}

Passo Conversazione::avanza() {
    if (m_numero >= m_richieste.size()) return Passo::Fatto;
    ++m_numero;
    m_atteso = "vrk-" + std::to_string(m_numero);
    return Passo::Invia;
}

Passo Conversazione::leggi(std::string_view riga, std::chrono::milliseconds trascorso) {
    const auto messaggio = analizza_json(testo::taglia(riga));
    if (!messaggio || !messaggio->is_object()) return Passo::Ignora;
    const json* tipo = membro(*messaggio, "type");
    if (!tipo || *tipo != "control_response") return Passo::Ignora;
    const json* risposta = membro(*messaggio, "response");
    const json* id = risposta ? membro(*risposta, "request_id") : nullptr;
    if (!id || !id->is_string() || id->get_ref<const std::string&>() != m_atteso) return Passo::Ignora;

    // The initialize answer only opens the session; a refusal does not stop the requests.
    if (m_numero == 0) return avanza();

    json voce = voce_risposta(*risposta);
    const auto dopo_pausa = std::chrono::duration_cast<std::chrono::seconds>(trascorso + pausa_riprova);
    const bool c_e_tempo = static_cast<std::uint64_t>(dopo_pausa.count()) < m_tempo_massimo;
    if (c_e_tempo && m_riprova && m_riprova(voce)) return Passo::Ripeti;
    m_risposte.push_back(std::move(voce));
    return avanza();
}

namespace {

// One whole line to the child, or nothing: a child that has stopped reading is not waited for
// beyond a short bound, and a failed write is left to the time-out or the child's exit.
void scrivi_riga(const Fd& ingresso, std::string_view riga) {
    (void)disco::scrivi_entro(ingresso.get(), riga, Orologio::now() + attesa_scrittura);
}

std::unexpected<Errore> chiuso() { return errore(TipoErrore::Figlio, std::string(tr("Claude si è chiuso.", "Claude closed."))); }

std::chrono::milliseconds da(Orologio::time_point inizio) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Orologio::now() - inizio);
}

struct Figlio {
    processo::Figlio processo;
    Fd ingresso;
    comune::Ricevente<std::string> righe;
};

Esito<Figlio> avvia_claude(std::string_view cartella) {
    const auto home = percorsi::cartella_home();
    const auto claude = comune::trova_claude(home);
    if (!claude) return errore(TipoErrore::Avvio, std::string(tr("Claude non si trova sul Mac.", "Claude isn’t on this Mac.")));

    processo::DescrizioneComando comando{
        .programma = *claude,
        .argomenti = {"-p", "--input-format", "stream-json", "--output-format", "stream-json", "--verbose", "--model", "haiku"},
        .cartella_lavoro = std::string(cartella),
        .console = processo::Console::Nascosta,
    };
    comune::ambiente_claude_code(comando, home, *claude);
    comando.imposta.emplace_back("CLAUDE_CODE_DISABLE_AUTO_MEMORY", "1");

    auto avviato = processo::Figlio::avvia(comando, {processo::Flusso::Tubo, processo::Flusso::Tubo, processo::Flusso::Nullo});
    if (!avviato)
        return errore(TipoErrore::Avvio, std::string(tr("Claude non parte: ", "Claude doesn’t start: ")) + avviato.error().messaggio);
    Fd ingresso = std::move(avviato->ingresso());
    Fd uscita = std::move(avviato->uscita());
    if (!ingresso || !uscita)
        return std::unexpected(Errore{TipoErrore::Sistema,
                                      std::string(tr("Claude non parte: non riesco a parlargli. Riprova tra poco.",
                                                     "Claude doesn’t start: I can’t talk to it. Try again in a moment.")),
                                      0, ingresso ? "stdout" : "stdin"});

    auto [mittente, ricevente] = comune::crea_canale<std::string>();
    try {
        // Not joined: it ends by itself once the child's output closes, or at the first line
        // after the session has stopped receiving.
        std::thread(comune::pompa_righe_canale, std::move(uscita), std::move(mittente)).detach();
    } catch (const std::system_error& e) {
        return errore(TipoErrore::Avvio, std::string(tr("Claude non parte: ", "Claude doesn’t start: ")) + e.what());
    }
    return Figlio{std::move(*avviato), std::move(ingresso), std::move(ricevente)};
}

// Waits for every answer. The child's exit is looked at only when no line came within a slice,
// so answers it wrote just before it ended are still read.
Esito<std::vector<json>> conversa(Figlio& figlio, Conversazione& conversazione, std::uint64_t tempo_massimo) {
    const auto limite = std::chrono::seconds(tempo_massimo);
    scrivi_riga(figlio.ingresso, Conversazione::riga_inizio());
    const auto inizio = Orologio::now();
    std::optional<Orologio::time_point> uscito;

    for (;;) {
        const auto trascorso = da(inizio);
        if (trascorso >= limite)
            return errore(TipoErrore::TempoScaduto, std::string(tr("Claude non ha risposto in tempo.", "Claude didn’t answer in time.")));
        const auto fetta = std::min(fetta_attesa, std::chrono::duration_cast<std::chrono::milliseconds>(limite - trascorso));

        auto riga = figlio.righe.ricevi_entro(fetta);
        if (!riga) {
            // The output may close before the child is gone: wait on the child rather than spin.
            if (figlio.righe.chiuso() && !uscito) (void)figlio.processo.attendi_fino(Orologio::now() + fetta);
            if (!uscito) {
                const auto stato = figlio.processo.controlla();
                if (!stato || *stato) uscito = Orologio::now();
            }
            // After the exit the reader gets at most one more slice for what the child wrote last.
            if (uscito && (figlio.righe.chiuso() || Orologio::now() - *uscito >= fetta_attesa)) return chiuso();
            continue;
        }

        switch (conversazione.leggi(*riga, da(inizio))) {
            case Passo::Ignora: break;
            case Passo::Invia: scrivi_riga(figlio.ingresso, conversazione.riga_corrente()); break;
            case Passo::Ripeti:
                std::this_thread::sleep_for(pausa_riprova);
                scrivi_riga(figlio.ingresso, conversazione.riga_ripetuta(da(inizio)));
                break;
            case Passo::Fatto: return std::move(conversazione).risposte();
        }
    }
}

}  // namespace

}  // namespace interno

bool mai(const json&) { return false; }

std::string riga_richiesta_controllo(std::string_view id, const json& richiesta) {
    // The objects keep their keys sorted, so the members go out in byte order at every depth.
    const json riga = {{"request", richiesta}, {"request_id", id}, {"type", "control_request"}};
    return testo_json(riga) + "\n";
}

json richiesta_mcp_call(std::string_view server, std::string_view strumento, const json& argomenti) {
    std::string nome = "mcp__";
    for (std::size_t pos = 0; pos < server.size();) {
        const auto c = testo::leggi_carattere(server, pos);
        const bool tenuto = c && *c < 0x80 &&
                            (testo::e_lettera_ascii(static_cast<char>(*c)) || testo::e_cifra(static_cast<char>(*c)) ||
                             *c == '_' || *c == '-');
        nome += tenuto ? static_cast<char>(*c) : '_';
    }
    nome += "__";
    nome += strumento;
    return {{"arguments", argomenti}, {"subtype", "mcp_call"}, {"tool", std::move(nome)}};
}

Esito<json> leggi_risultato_strumento_mcp(const json& risposta) {
    // What went wrong stays for the readers of `dettaglio` and the technical log; the customer
    // reads one sentence.
    const auto fallito = [](TipoErrore tipo, std::string dettaglio) {
        return std::unexpected(Errore{tipo,
                                      std::string(tr("Il collegamento non ha risposto come doveva: riprova tra poco.",
                                                     "The connection didn’t answer as it should: try again in a moment.")),
                                      0, std::move(dettaglio)});
    };
    if (const json* e = membro(risposta, "errore"))
        return fallito(TipoErrore::Figlio, e->is_string() ? e->get<std::string>() : testo_json(*e));

    std::string testo;
    if (const json* contenuto = membro(risposta, "content")) {
        if (contenuto->is_string()) {
            testo = contenuto->get<std::string>();
        } else if (contenuto->is_array()) {
            for (const json& pezzo : *contenuto)
                if (const json* t = membro(pezzo, "text"); t && t->is_string()) testo += t->get_ref<const std::string&>();
        }
    }
    if (const json* e = membro(risposta, "isError"); e && *e == true)
        return fallito(TipoErrore::Figlio, "isError " + std::string(testo::primi_caratteri(testo, interno::massimo_testo_errore)));
    if (const json* strutturato = membro(risposta, "structuredContent"); strutturato && strutturato->is_object())
        return *strutturato;
    if (auto oggetto = analizza_json(testo); oggetto && oggetto->is_object()) return std::move(*oggetto);
    return fallito(TipoErrore::Formato, "risposta non leggibile");
}

Esito<std::vector<json>> chiama_claude_una_volta(std::string_view cartella, std::span<const json> richieste,
                                                 std::uint64_t tempo_massimo, const Riprova& riprova) {
    PROVA_ASSEGNA(figlio, interno::avvia_claude(cartella));
    interno::Conversazione conversazione(richieste, riprova, tempo_massimo);
    auto risposte = interno::conversa(figlio, conversazione, tempo_massimo);
    // The child's group is terminated and reaped in every case; its input closes with it.
    figlio.processo.termina();
    figlio.ingresso.chiudi();
    return risposte;
}

}  // namespace vrk::connessioni
