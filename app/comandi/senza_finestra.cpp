#include "app/comandi/senza_finestra.hpp"

#include "app/avvio/avvio.hpp"
#include "app/comandi/comandi.hpp"
#include "app/comandi/gestori.hpp"
#include "app/comandi/ingresso.hpp"
#include "app/comune/conferma.hpp"
#include "app/comune/impostazioni.hpp"
#include "piattaforma/json.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <vector>

namespace vrk::comandi::senza_finestra {

const std::string_view uso =
    "usage: velandrino-comando [--attendi EVENTO[:tipo] [--volte N]] [--secondi N] [--byte] NOME ['JSON']\n"
    "  runs the command NOME with the JSON object of arguments (default {}) and prints its reply\n"
    "  and every event as JSON lines; --byte sends the text as a raw byte payload instead;\n"
    "  while it waits for the reply (and, with --attendi, for the event with the payload's tipo)\n"
    "  it runs the calls read from standard input, one {\"comando\":NOME,\"argomenti\":{...}}\n"
    "  a line; --volte N waits for the Nth such event; --secondi bounds the waits (60 by\n"
    "  default). Exit status: 0 ok, 1 rejected, 2 usage error or time out.\n";

namespace {

std::unexpected<Errore> uso_errato(std::string testo) { return errore(TipoErrore::Argomenti, std::move(testo)); }

// Where a body that is not JSON breaks, by byte, and how long it is.
std::string non_json(std::string_view testo) {
    std::size_t dove = testo.size();
    try {
        [[maybe_unused]] const auto valore = json::parse(testo);
    } catch (const json::parse_error& e) {
        dove = std::min<std::size_t>(e.byte, testo.size());  // past the end: the text stops too soon
    }
    return "the arguments are not JSON: the text of " + std::to_string(testo.size()) + " bytes breaks at byte " +
           std::to_string(dove);
}

std::string riga_risposta(const std::optional<std::string>& nome, bool riuscita, json valore) {
    json riga = json::object();
    if (nome) riga["comando"] = *nome;
    riga[riuscita ? "ok" : "errore"] = std::move(valore);
    return testo_json(riga);
}

}  // namespace

Esito<Opzioni> leggi_opzioni(std::span<const std::string_view> argomenti) {
    Opzioni opzioni;
    std::vector<std::string_view> posizionali;
    bool byte = false;
    unsigned volte = 1;
    for (std::size_t i = 0; i < argomenti.size(); ++i) {
        const std::string_view a = argomenti[i];
        const bool con_valore = a == "--attendi" || a == "--secondi" || a == "--volte";
        if (con_valore && i + 1 >= argomenti.size()) return uso_errato(std::string(a) + " wants a value");
        if (a == "--attendi") {
            const std::string_view valore = argomenti[++i];
            const auto due_punti = valore.find(':');
            Attesa attesa{std::string(valore.substr(0, due_punti)), std::nullopt};
            if (due_punti != std::string_view::npos) attesa.tipo = std::string(valore.substr(due_punti + 1));
            if (attesa.evento.empty()) return uso_errato("--attendi wants an event name");
            opzioni.attesa = std::move(attesa);
        } else if (a == "--secondi") {
            const std::string_view valore = argomenti[++i];
            unsigned secondi = 0;
            const auto [fine, esito] = std::from_chars(valore.data(), valore.data() + valore.size(), secondi);
            if (esito != std::errc() || fine != valore.data() + valore.size() || secondi == 0)
                return uso_errato("--secondi wants a whole number of seconds above 0");
            opzioni.limite = std::chrono::seconds(secondi);
        } else if (a == "--volte") {
            const std::string_view valore = argomenti[++i];
            const auto [fine, esito] = std::from_chars(valore.data(), valore.data() + valore.size(), volte);
            if (esito != std::errc() || fine != valore.data() + valore.size() || volte == 0)
                return uso_errato("--volte wants a whole number above 0");
        } else if (a == "--byte") {
            byte = true;
        } else if (a.starts_with("--")) {
            return uso_errato("unknown option " + std::string(a));
        } else {
            posizionali.push_back(a);
        }
    }
    if (volte != 1 && !opzioni.attesa) return uso_errato("--volte counts the events of --attendi");
    if (opzioni.attesa) opzioni.attesa->volte = volte;
    if (posizionali.empty()) return uso_errato("the command's name is missing");
    if (posizionali.size() > 2) return uso_errato("one name and one JSON text at most");
    opzioni.nome = std::string(posizionali[0]);
    const std::string_view testo_argomenti = posizionali.size() > 1 ? posizionali[1] : "{}";
    if (byte) {
        opzioni.corpo = guscio::Byte{std::string(testo_argomenti)};
    } else {
        if (troppo_annidato(testo_argomenti))
            return uso_errato("the arguments are nested deeper than " + std::to_string(annidamento_massimo) + " levels");
        auto valore = analizza_json(testo_argomenti);
        // The body may carry a pasted key: the message names where the text breaks, never the text.
        if (!valore) return uso_errato(non_json(testo_argomenti));
        opzioni.corpo = std::move(*valore);
    }
    return opzioni;
}

void Righe::scrivi(std::string_view riga) {
    std::lock_guard blocco(m_mutex);
    m_flusso << riga << '\n' << std::flush;
}

class Sessione::Dialoghi : public guscio::Dialoghi {
public:
    explicit Dialoghi(Righe& note) : m_note(note) {}
    void messaggio(const std::string& titolo, const std::string& testo) override {
        m_note.scrivi("messaggio: " + titolo + ": " + testo);
    }
    bool conferma(const guscio::RichiestaConferma& richiesta) override {
        const bool risposta = comune::risposta_automatica().value_or(false);
        m_note.scrivi("conferma: " + richiesta.titolo + ": " + (risposta ? "si" : "no"));
        return risposta;
    }
    std::optional<std::string> scegli_cartella(const std::string& titolo) override {
        m_note.scrivi("scelta della cartella: " + titolo + ": nessuna");
        return std::nullopt;
    }
    std::vector<std::string> scegli_file(const guscio::RichiestaFile& richiesta) override {
        m_note.scrivi("scelta dei file: " + richiesta.titolo + ": nessuno");
        return {};
    }

private:
    Righe& m_note;
};

class Sessione::Eventi : public guscio::Eventi {
public:
    explicit Eventi(Sessione& sessione) : m_sessione(sessione) {}
    void emetti(std::string_view nome, const json& dati) override { m_sessione.evento(nome, dati); }

private:
    Sessione& m_sessione;
};

Sessione::Sessione(std::ostream& uscita, std::ostream& diagnostica, std::span<const Gestore> gestori)
    : m_uscita(uscita),
      m_diagnostica(diagnostica),
      m_dialoghi(std::make_unique<Dialoghi>(m_diagnostica)),
      m_eventi(std::make_unique<Eventi>(*this)),
      m_app{*m_dialoghi, *m_eventi, avvio::cartella_configurazione(),
            [this] { m_diagnostica.scrivi("finestra: portata avanti"); }},
      m_motore(m_app, gestori) {}

Sessione::~Sessione() = default;

void Sessione::evento(std::string_view nome, const json& dati) {
    m_uscita.scrivi(testo_json(json{{"evento", nome}, {"dati", dati}}));
    std::lock_guard blocco(m_mutex);
    if (!m_attesa || m_attesa->evento != nome) return;
    if (m_attesa->tipo) {
        const auto tipo = dati.is_object() ? dati.find("tipo") : dati.end();
        if (tipo == dati.end() || !tipo->is_string() || tipo->get_ref<const std::string&>() != *m_attesa->tipo) return;
    }
    ++m_eventi_arrivati;
    m_cambiato.notify_all();
}

bool Sessione::finito() const {
    return m_riuscita && (!*m_riuscita || !m_attesa || m_eventi_arrivati >= m_attesa->volte);
}

void Sessione::chiama(std::string nome, guscio::Corpo corpo, bool principale) {
    std::optional<std::string> nome_in_riga;
    if (!principale) nome_in_riga = nome;
    guscio::Chiamata chiamata{
        nome,
        std::move(corpo),
        guscio::Risposta([this, nome_in_riga, principale](bool riuscita, json valore) {
            m_uscita.scrivi(riga_risposta(nome_in_riga, riuscita, std::move(valore)));
            if (!principale) return;
            std::lock_guard blocco(m_mutex);
            m_riuscita = riuscita;
            m_cambiato.notify_all();
        }),
    };
    // As the shell does: a name that is not a command is rejected with its own text.
    if (!m_motore.smista(std::move(chiamata))) chiamata.risposta.rifiuta(json("Command " + nome + " not found"));
}

void Sessione::leggi_chiamate(std::string& accumulo, std::string_view letti) {
    accumulo += letti;
    for (std::size_t fine; (fine = accumulo.find('\n')) != std::string::npos;) {
        const std::string riga = accumulo.substr(0, fine);
        accumulo.erase(0, fine + 1);
        if (testo::taglia(riga).empty()) continue;
        auto valore = analizza_json(riga);
        const json* nome = valore && valore->is_object() ? &(*valore)["comando"] : nullptr;
        if (!nome || !nome->is_string()) {
            m_diagnostica.scrivi("riga ignorata (serve {\"comando\":NOME,\"argomenti\":{...}}): " + riga);
            continue;
        }
        json argomenti = valore->contains("argomenti") ? std::move((*valore)["argomenti"]) : json::object();
        chiama(nome->get<std::string>(), std::move(argomenti), false);
    }
}

void Sessione::chiudi() { m_motore.chiudi_record(); }

int Sessione::esegui(Opzioni opzioni, int ingresso) {
    // The language as the application's set-up chooses it.
    imposta_inglese(avvio::lingua_di_avvio(comune::percorso_app_json(m_app.cartella_configurazione)) == "en");
    {
        std::lock_guard blocco(m_mutex);
        m_attesa = opzioni.attesa;
    }
    // Moved, not copied: a copy of a JSON body recurses once per level.
    chiama(opzioni.nome, std::move(opzioni.corpo), true);

    const auto scadenza = std::chrono::steady_clock::now() + opzioni.limite;
    // Further calls are read while the reply is awaited too: a cancel reaches a sign-in that way.
    bool leggi = ingresso >= 0;
    std::string accumulo;
    while (true) {
        {
            std::unique_lock blocco(m_mutex);
            if (finito()) return *m_riuscita ? Uscita::Riuscito : Uscita::Rifiutato;
            if (std::chrono::steady_clock::now() >= scadenza) break;
            if (!leggi) {
                m_cambiato.wait_until(blocco, scadenza, [this] { return finito(); });
                continue;
            }
        }
        // Short waits, so that a reply or an event that comes meanwhile ends the wait soon.
        char buffer[4096];
        const auto letto = leggi_con_attesa(ingresso, buffer, std::chrono::milliseconds(20));
        if (letto.stato == Lettura::Niente) continue;
        if (letto.stato == Lettura::Fine) {
            leggi = false;  // standard input is over; keep waiting for the event alone
            continue;
        }
        leggi_chiamate(accumulo, std::string_view(buffer, letto.quanti));
    }
    std::lock_guard blocco(m_mutex);
    const auto secondi = std::to_string(opzioni.limite.count());
    if (!m_riuscita)
        m_diagnostica.scrivi("no reply from " + opzioni.nome + " within " + secondi + " seconds");
    else
        m_diagnostica.scrivi("the event " + opzioni.attesa->evento + (opzioni.attesa->tipo ? ":" + *opzioni.attesa->tipo : "") +
                             " did not come within " + secondi + " seconds");
    return Uscita::NonRiuscito;
}

}  // namespace vrk::comandi::senza_finestra

namespace vrk::comandi {

void esegui_senza_finestra(int argc, char** argv) {
    std::vector<std::string_view> argomenti(argv + (argc > 0 ? 1 : 0), argv + argc);
    auto opzioni = senza_finestra::leggi_opzioni(argomenti);
    if (!opzioni) {
        std::cerr << "velandrino-comando: " << opzioni.error().messaggio << '\n' << senza_finestra::uso;
        std::_Exit(senza_finestra::Uscita::NonRiuscito);
    }
    // Never freed: detached tasks may still use the session when the process ends, so the
    // process ends without running destructors.
    auto* sessione = new senza_finestra::Sessione(std::cout, std::cerr, gestori());
    chiudi_ai_segnali(*sessione);
    const int stato = sessione->esegui(std::move(*opzioni), STDIN_FILENO);
    sessione->chiudi();
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(stato);
}

}  // namespace vrk::comandi
