#include "app/comandi/motore.hpp"

#include "app/collegamenti/collegamenti.hpp"
#include "app/comune/log.hpp"
#include "app/higgsfield/higgsfield.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <system_error>
#include <thread>

namespace vrk::comandi {

struct StatoMotore {
    guscio::Applicazione& app;
    std::span<const Gestore> gestori;
    Registro registro;
};

namespace {

struct Lavoro {
    std::shared_ptr<StatoMotore> stato;
    const Comando* comando;
    guscio::Chiamata chiamata;
};

void rispondi(const Comando& comando, guscio::Risposta& risposta, Esito<json>&& esito) {
    if (esito) return risposta.risolvi(std::move(*esito));
    auto errore = std::move(esito).error();
    // The customer reads their own words; the system's go to the technical log for support.
    if (!errore.dettaglio.empty())
        comune::scrivi_avviso(std::string(comando.nome) + ": " + errore.dettaglio, percorsi::cartella_home());
    risposta.rifiuta(json(std::move(errore.messaggio)));
}

// Runs one call to its reply: records and arguments first (the first failure is the reply and
// the body does not run), then the body.
void esegui(StatoMotore& stato, const Comando& comando, guscio::Chiamata& chiamata) {
    try {
        auto valori = leggi_argomenti(comando, chiamata.corpo);
        if (!valori) return rispondi(comando, chiamata.risposta, std::unexpected(std::move(valori).error()));
        Contesto contesto{stato.app, stato.registro, *valori};
        rispondi(comando, chiamata.risposta, stato.gestori[posizione(comando)].legame.esegui(contesto));
    } catch (const std::exception& eccezione) {
        // Bodies return their errors as values; an exception here is a fault of ours (or memory
        // running out). The customer gets a rejection, and the window stays up.
        comune::scrivi_avviso(std::string(comando.nome) + " ended with an exception: " + eccezione.what(),
                              percorsi::cartella_home());
        chiamata.risposta.rifiuta(json(std::string(
            tr("Qualcosa è andato storto dentro l'app: riprova; se succede ancora, manda il rapporto a VRK dalla Casa.",
               "Something went wrong inside the app: try again; if it happens again, send the report to VRK from Home."))));
    }
}

}  // namespace

Motore::Motore(guscio::Applicazione& app, std::span<const Gestore> gestori)
    : m_stato(std::make_shared<StatoMotore>(StatoMotore{app, gestori, {}})) {
    if (gestori.size() != comandi.size()) {
        std::fprintf(stderr, "Velandrino VRK77: the handler table has %zu rows for %zu commands\n", gestori.size(),
                     comandi.size());
        std::abort();
    }
}

Registro& Motore::registro() noexcept { return m_stato->registro; }

void Motore::chiudi_record() {
    chat::chiudi_chat(*m_stato->registro.chat);
    // The process ends without running destructors, so a sign-in child still waiting for its
    // code is ended here (its destructor kills and reaps the group).
    m_stato->registro.pannello_accesso->blocca()->figlio.reset();
    // The Google authorisation and the Outlook sign-in wait on a child of their own as well.
    collegamenti::annulla_figlio(collegamenti::con_posto(*m_stato->registro.autorizzazione));
    collegamenti::annulla_figlio(collegamenti::con_posto(*m_stato->registro.outlook_accesso));
    // The media link's sign-in child is the process's own, not a record's; it ends here too.
    higgsfield::ferma_accesso_higgsfield();
}

bool Motore::smista(guscio::Chiamata&& chiamata) {
    const Comando* comando = trova(chiamata.nome);
    if (!comando) return false;
    if (comando->modo == Modo::Sync) {
        esegui(*m_stato, *comando, chiamata);
        return true;
    }
    // A thread per task: a command that waits for a confirm box or a long child never holds
    // back another one. The thread owns the call from here on and replies itself.
    auto lavoro = std::make_unique<Lavoro>(Lavoro{m_stato, comando, std::move(chiamata)});
    try {
        std::thread([lavoro = lavoro.get()] {
            std::unique_ptr<Lavoro> proprio(lavoro);
            esegui(*proprio->stato, *proprio->comando, proprio->chiamata);
        }).detach();
    } catch (const std::system_error&) {
        lavoro->chiamata.risposta.rifiuta(
            json(std::string(tr("Non riesco ad avviare il comando: riprova.", "I can’t start the command: try again."))));
        return true;
    }
    // The thread has taken the job (it may already have finished and freed it).
    (void)lavoro.release();
    return true;
}

}  // namespace vrk::comandi
