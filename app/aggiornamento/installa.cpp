// The installation of a newer release: the command that asks the customer and starts the
// routine, and the routine itself on a thread of its own.
#include "app/aggiornamento/interno.hpp"

#include "app/comune/conferma.hpp"
#include "app/comune/log.hpp"
#include "app/comune/programmi.hpp"
#include "app/pannello/pannello.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/fd.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/privato.hpp"
#include "piattaforma/tempo.hpp"
#include "piattaforma/testo.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace vrk::aggiornamento {

namespace {

constexpr std::uint64_t un_milione = 1000000;

std::string testo_conferma(std::string_view versione, std::uint64_t mb) {
    const auto dimensione = " (" + std::to_string(mb) + " MB) ";
    if (inglese())
        return "I’ll download version " + std::string(versione) + dimensione + "from " + std::string(server_aggiornamenti) +
               ", check that it’s signed by VRK77, install it in place of this one and reopen the app. It takes about a "
               "minute. Your system’s folder, rules, connections, settings and the always-on Velandrino stay as they are.";
    return "Scarico la versione " + std::string(versione) + dimensione + "da " + std::string(server_aggiornamenti) +
           ", controllo che sia firmata da VRK77, la installo al posto di questa e riapro l'app. Ci vuole circa un minuto. "
           "La cartella del tuo sistema, le regole, i collegamenti, le impostazioni e il Velandrino sempre acceso restano "
           "come sono.";
}

// A refused installer goes; the routine's own handle first, as Windows deletes no file that a
// handle without delete sharing holds.
void togli_installatore(const std::string& installatore, Fd& fd) {
    fd.chiudi();
    std::error_code ignorato;
    std::filesystem::remove(percorso_fs(installatore), ignorato);
}

json risposta(std::string_view chiave) { return json{{chiave, true}}; }

// The routine's one way out: whatever happens, the installation is over for the record.
struct FineInstallazione {
    Custodito<StatoAggiornamento>& stato;
    ~FineInstallazione() { stato.blocca()->installazione_in_corso = false; }
};

class Installazione {
public:
    Installazione(Ambiente& ambiente, const Rilascio& rilascio) : m_ambiente(ambiente), m_rilascio(rilascio) {}
    void esegui();

private:
    // The common failure path: the log gets the message, the page the reason word.
    void fallisci(std::string_view motivo, std::string_view messaggio) {
        scrivi_registro_aggiornamenti("aggiornamento a " + m_rilascio.versione + " non riuscito" + std::string(punto) +
                                      std::string(motivo) + std::string(punto) + std::string(messaggio));
        imposta_fase(*m_ambiente.stato, fase::Errore{std::string(motivo)});
    }
    bool verifica(const std::string& installatore, Fd& fd);
    bool programmi_fermi();
    void registra_installata();

    Ambiente& m_ambiente;
    const Rilascio& m_rilascio;
};

bool Installazione::verifica(const std::string& installatore, Fd& fd) {
    const auto digest = sha256_del_descrittore(fd.get());
    if (!digest) {
        fallisci("sha256", digest.error().messaggio);
        return false;
    }
    if (*digest != m_rilascio.sha256) {
        togli_installatore(installatore, fd);
        fallisci("sha256", "sha256 " + digest->substr(0, 12) + " invece di " + m_rilascio.sha256.substr(0, 12));
        return false;
    }
    const auto rapporto = leggi_firma_installer(installatore);
    if (!rapporto) {
        fallisci("firma", rapporto.error().messaggio);
        return false;
    }
    if (const auto rifiuto = controlla_firma_installer(*rapporto, m_rilascio.versione)) {
        togli_installatore(installatore, fd);
        fallisci(rifiuto->starts_with("nell'installer") ? "versione" : "firma", *rifiuto);
        return false;
    }
    return true;
}

// Stops the services and waits for the application's own programs; false when one stays in use.
bool Installazione::programmi_fermi() {
    const auto cartella = comune::cartella_eseguibile();
    // Without the executable's folder there is nothing to wait for.
    if (!cartella) return true;
    const std::string ferma[] = {"ferma-per-aggiornamento"};
    (void)pannello::avvia_servizi_windows(ferma);
    const auto in_uso = programma_ancora_in_uso(programmi_dell_app(*cartella), m_ambiente.attese);
    if (!in_uso) return true;
    const std::string riprendi[] = {"riprendi-dopo-aggiornamento"};
    (void)pannello::avvia_servizi_windows(riprendi);
    scrivi_registro_aggiornamenti("installer " + m_rilascio.versione + " non lanciato" + std::string(punto) + *in_uso + " in uso");
    imposta_fase(*m_ambiente.stato, fase::Errore{"in-uso"});
    return false;
}

void Installazione::registra_installata() {
    cambia_stato_file([&](json& file) {
        file["installata"] = {{"versione", m_rilascio.versione},
                              {"da", versione_attuale()},
                              {"quando", tempo::adesso_locale(tempo::Formato::ConFuso)}};
        file.erase("rimandata");
        return true;
    });
}

void Installazione::esegui() {
    FineInstallazione fine{*m_ambiente.stato};
    const auto cache = cartella_cache_aggiornamento();
    // The cache is the customer's alone: nobody else may put a file there between the proofs
    // and the start.
    if (auto creata = privato::crea_cartella_privata(cache); !creata) return fallisci("spazio", creata.error().messaggio);
    if (!versione_rigorosa(m_rilascio.versione)) return fallisci("versione", "versione non valida");
    const auto installatore = percorsi::unisci_percorso(cache, {nome_installatore(m_rilascio.versione)});
    const auto genitore = testo_fs(percorso_fs(installatore).parent_path());
    if (percorsi::componenti_percorso(genitore) != percorsi::componenti_percorso(cache))
        return fallisci("versione", "nome del file non valido");

    const Scaricamento scaricamento{m_rilascio.url, m_rilascio.byte, installatore,
                                    testo_fs(percorso_fs(installatore).replace_extension("part"))};
    if (auto guasto = scarica_installatore(*m_ambiente.stato, *m_ambiente.annulla, scaricamento))
        return fallisci(guasto->motivo, guasto->messaggio);

    imposta_fase(*m_ambiente.stato, fase::Verifico{});
    // Held until the installer has started: the file that starts is the file that was proved.
    auto fd = apri_installatore(installatore);
    if (!fd) return fallisci("permessi", fd.error().messaggio);
    const auto verificato = identita_aperta(fd->get());
    if (!verificato) return fallisci("permessi", verificato.error().messaggio);
    if (!verifica(installatore, *fd)) return;
    if (m_ambiente.annulla->load()) return fallisci("annullato", "annullato prima di installare");

    if (!e_a_secco() && !programmi_fermi()) return;
    registra_installata();
    imposta_fase(*m_ambiente.stato, fase::Installo{});
    scrivi_registro_aggiornamenti("installer " + m_rilascio.versione + " controllato" + std::string(punto) +
                                  "lo lancio e chiudo l'app");
    if (e_a_secco()) {
        comune::scrivi_log_installer("installer " + installatore + " /P /UPDATE /R (a secco: non lanciato)");
    } else if (auto avviato = avvia_installatore(installatore, *verificato); !avviato) {
        // The services stay stopped: the next start of the application resumes them.
        scrivi_registro_aggiornamenti("installer non partito" + std::string(punto) + avviato.error().messaggio);
        imposta_fase(*m_ambiente.stato, fase::Errore{"permessi"});
        return;
    }

    imposta_fase(*m_ambiente.stato, fase::Riavvio{});
    std::this_thread::sleep_for(m_ambiente.prima_di_uscire);
    if (m_ambiente.app.esci) {
        m_ambiente.app.esci();
        return;
    }
    // No shell to ask: the process ends here, as the shell would end it.
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace

namespace windows {

std::vector<std::string> programmi_dell_app(std::string_view cartella) {
    return {percorsi::windows::unisci_percorso(cartella, {"node.exe"}),
            percorsi::windows::unisci_percorso(cartella, {"resources", "python", "python.exe"}),
            percorsi::windows::unisci_percorso(cartella, {"resources", "python", "pythonw.exe"})};
}

}  // namespace windows

namespace posix {

std::vector<std::string> programmi_dell_app(std::string_view cartella) {
    return {percorsi::posix::unisci_percorso(cartella, {"node"}),
            percorsi::posix::unisci_percorso(cartella, {"resources", "python", "bin", "python3"})};
}

}  // namespace posix

std::optional<std::string> programma_ancora_in_uso(std::span<const std::string> programmi, const Attese& attese) {
    std::optional<std::string> in_uso;
    for (int tentativo = 0; tentativo < attese.tentativi; ++tentativo) {
        in_uso.reset();
        for (const auto& programma : programmi)
            if (programma_in_uso(programma)) {
                in_uso = testo_fs(percorso_fs(programma).filename());
                break;
            }
        if (!in_uso) return in_uso;
        std::this_thread::sleep_for(attese.pausa);
    }
    return in_uso;
}

Esito<> lancia_installatore(const std::string& percorso) {
    auto figlio = processo::Figlio::avvia(
        {.programma = percorso, .argomenti = {"/P", "/UPDATE", "/R"}, .console = processo::Console::Nascosta},
        {processo::Flusso::Nullo, processo::Flusso::Nullo, processo::Flusso::Nullo});
    if (!figlio) return std::unexpected(std::move(figlio).error());
    figlio->lascia_andare();
    return {};
}

std::string nome_installatore(std::string_view versione) {
    return std::string(inizio_installatore) + std::string(versione) + ".exe";
}

std::uint64_t megabyte(std::uint64_t byte) { return (byte + un_milione / 2) / un_milione; }

void installa_aggiornamento(Ambiente ambiente, Rilascio rilascio) { Installazione(ambiente, rilascio).esegui(); }

std::string testo_installa_fuori(std::optional<std::string_view> versione) {
    if (!versione)
        return std::string(tr("Su questo sistema le versioni nuove si installano fuori dall'app, come gli altri programmi: la "
                              "cartella del tuo sistema e i collegamenti restano come sono.",
                              "On this system new versions are installed outside the app, like your other programs: your "
                              "system’s folder and connections stay as they are."));
    return std::string(tr("C'è la versione ", "Version ")) + std::string(*versione) +
           std::string(tr(": su questo sistema si installa fuori dall'app, come gli altri programmi. La cartella del tuo "
                          "sistema e i collegamenti restano come sono.",
                          " is out: on this system it’s installed outside the app, like your other programs. Your system’s "
                          "folder and connections stay as they are."));
}

Esito<json> aggiornamento_installa(guscio::Applicazione& app, chat::Chat& chat, Aggiornamento& aggiornamento) {
    if (si_installa_da_qui()) return installa_da_qui(app, chat, aggiornamento);
    std::optional<std::string> versione;
    {
        const auto stato = aggiornamento.stato->blocca();
        if (stato->esito != "disponibile" || !stato->rilascio) return risposta("niente");
        versione = stato->rilascio->versione;
    }
    return errore(TipoErrore::Argomenti, testo_installa_fuori(versione));
}

Esito<json> installa_da_qui(guscio::Applicazione& app, chat::Chat& chat, Aggiornamento& aggiornamento) {
    Rilascio rilascio;
    {
        const auto stato = aggiornamento.stato->blocca();
        if (stato->installazione_in_corso) return risposta("in_corso");
        if (stato->esito != "disponibile" || !stato->rilascio) return risposta("niente");
        rilascio = *stato->rilascio;
    }
    if (chat::chat_occupata(chat)) return risposta("occupato");

    const auto& v = rilascio.versione;
    const auto titolo = inglese() ? "Update Velandrino to " + v + "?" : "Aggiorno il Velandrino alla " + v + "?";
    if (!comune::chiedi_conferma(app, titolo, testo_conferma(v, megabyte(rilascio.byte)),
                                 tr("Aggiorna e riavvia", "Update and restart"), tr("Non adesso", "Not now")))
        return risposta("annullato");
    {
        auto stato = aggiornamento.stato->blocca();
        if (stato->installazione_in_corso) return risposta("in_corso");
        stato->installazione_in_corso = true;
        stato->fase = fase::Scarico{0, rilascio.byte};
    }
    aggiornamento.annulla->store(false);
    scrivi_registro_aggiornamenti("aggiornamento a " + v + " avviato dal cliente (Windows)");
    // Nobody waits for the routine: it ends with the application, or with a phase of error.
    std::thread(installa_aggiornamento, Ambiente{app, aggiornamento.stato, aggiornamento.annulla}, std::move(rilascio)).detach();
    return risposta("avviato");
}

}  // namespace vrk::aggiornamento
