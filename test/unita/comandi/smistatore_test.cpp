#include "app/comandi/comandi.hpp"
#include "app/comandi/gestori.hpp"
#include "app/comandi/motore.hpp"
#include "piattaforma/lingua.hpp"
#include "supporto/guscio_finto.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vrk::comandi {
namespace {

using prova::ChiamataProva;

guscio::Corpo corpo(std::string_view testo) { return *analizza_json(testo); }

const std::string non_disponibile_it = "Questa funzione non è ancora disponibile.";

// The real table with some rows replaced, as a module's issue replaces its placeholders.
class Tabella {
public:
    Tabella() : m_righe(gestori().begin(), gestori().end()) {}
    void sostituisci(const Gestore& gestore) {
        for (auto& riga : m_righe)
            if (riga.nome == gestore.nome) riga = gestore;
    }
    std::span<const Gestore> righe() const { return m_righe; }

private:
    std::vector<Gestore> m_righe;
};

TEST(Smistatore, UnNomeSconosciutoLasciaLaChiamataIntatta) {
    prova::GuscioFinto guscio;
    Smistatore smistatore(guscio.app);
    for (const char* nome : {"Chat_invia", "chat_invia ", "chat_invi", "abcde", "risposte_facili_documentiX"}) {
        SCOPED_TRACE(nome);
        ChiamataProva chiamata(nome, corpo(R"({"cartella":"/c","messaggio":"ciao"})"));
        EXPECT_FALSE(smistatore.smista(chiamata.prendi()));
        // Still there for the shell, which rejects it with its own text.
        EXPECT_EQ(chiamata.resto().nome, nome);
        EXPECT_FALSE(chiamata.resto().risposta.inviata());
        EXPECT_FALSE(chiamata.arrivata());
    }
}

TEST(Smistatore, OgniComandoPrendeLaChiamataERisponde) {
    prova::GuscioFinto guscio;
    Smistatore smistatore(guscio.app);
    std::vector<std::unique_ptr<ChiamataProva>> chiamate;
    // A built command without arguments would reach its real body, which its module tests.
    const auto da_chiamare = [](std::size_t i) {
        return !comandi[i].argomenti.empty() || gestori()[i].legame.esegui == non_disponibile.esegui;
    };
    for (std::size_t i = 0; i < comandi.size(); ++i) {
        chiamate.push_back(std::make_unique<ChiamataProva>(std::string(comandi[i].nome), guscio::Byte{"x"}));
        if (da_chiamare(i)) {
            EXPECT_TRUE(smistatore.smista(chiamate.back()->prendi())) << comandi[i].nome;
        }
    }
    for (std::size_t i = 0; i < comandi.size(); ++i) {
        if (!da_chiamare(i)) continue;
        SCOPED_TRACE(comandi[i].nome);
        const auto ricevuta = chiamate[i]->attendi();
        ASSERT_TRUE(ricevuta.has_value());
        // A built body without arguments ignores the payload and answers as it does.
        if (comandi[i].argomenti.empty() && gestori()[i].legame.esegui != non_disponibile.esegui) continue;
        EXPECT_FALSE(ricevuta->riuscita);
        // Commands with arguments refuse the byte payload; the others ignore it and reach their body.
        const std::string atteso = comandi[i].argomenti.empty()
                                       ? non_disponibile_it
                                       : "command " + std::string(comandi[i].nome) + " expected a value for key " +
                                             std::string(comandi[i].argomenti[0].chiave) +
                                             " but the IPC call used a bytes payload";
        EXPECT_EQ(ricevuta->valore, json(atteso));
    }
}

TEST(Smistatore, SyncRispondePrimaDiTornareUnTaskDaUnAltroThread) {
    prova::GuscioFinto guscio;
    Smistatore smistatore(guscio.app);

    ChiamataProva sync("chat_rispondi", corpo(R"({"id":"r1","scelta":"si"})"));
    ASSERT_TRUE(smistatore.smista(sync.prendi()));
    ASSERT_TRUE(sync.arrivata());
    EXPECT_EQ(sync.attendi()->thread, std::this_thread::get_id());

    // A bad argument of a task: the dispatcher still takes the call, and the rejection comes
    // from the task's thread.
    ChiamataProva task("chat_stato", corpo("{}"));
    ASSERT_TRUE(smistatore.smista(task.prendi()));
    const auto ricevuta = task.attendi();
    ASSERT_TRUE(ricevuta.has_value());
    EXPECT_FALSE(ricevuta->riuscita);
    EXPECT_EQ(ricevuta->valore, json("command chat_stato missing required key cartella"));
    EXPECT_NE(ricevuta->thread, std::this_thread::get_id());
}

TEST(Smistatore, InIngleseIlTestoDelRifiuto) {
    imposta_inglese(true);
    prova::GuscioFinto guscio;
    Smistatore smistatore(guscio.app);
    ChiamataProva chiamata("stop_spegni", corpo(R"({"quale":"niente"})"));
    ASSERT_TRUE(smistatore.smista(chiamata.prendi()));
    const auto ricevuta = chiamata.attendi();
    imposta_inglese(false);
    ASSERT_TRUE(ricevuta.has_value());
    EXPECT_FALSE(ricevuta->riuscita);
    EXPECT_EQ(ricevuta->valore, json("“tutto” or “letture”."));
}

// Two calls meet inside their bodies: each waits until both have arrived.
struct Incontro {
    std::mutex mutex;
    std::condition_variable cambiato;
    int arrivati = 0;
    bool aspetta_l_altro() {
        std::unique_lock blocco(mutex);
        ++arrivati;
        cambiato.notify_all();
        return cambiato.wait_for(blocco, std::chrono::seconds(5), [this] { return arrivati >= 2; });
    }
};
Incontro* incontro = nullptr;

Esito<json> stato_che_aspetta(chat::Chat&, std::string cartella) {
    if (!incontro->aspetta_l_altro()) return errore(TipoErrore::TempoScaduto, "solo: " + cartella);
    return json(cartella);
}

TEST(Motore, DueTaskInsiemeNonSiAspettano) {
    Incontro qui;
    incontro = &qui;
    Tabella tabella;
    tabella.sostituisci({"chat_stato", lega<&stato_che_aspetta>});
    prova::GuscioFinto guscio;
    Motore motore(guscio.app, tabella.righe());

    // If the first task ran on this thread, or held back the second, neither would see the other.
    ChiamataProva prima("chat_stato", corpo(R"({"cartella":"/home/anna/uno"})"));
    ChiamataProva seconda("chat_stato", corpo(R"({"cartella":"/home/anna/due"})"));
    ASSERT_TRUE(motore.smista(prima.prendi()));
    ASSERT_TRUE(motore.smista(seconda.prendi()));
    const auto r1 = prima.attendi();
    const auto r2 = seconda.attendi();
    ASSERT_TRUE(r1 && r2);
    EXPECT_TRUE(r1->riuscita) << r1->valore;
    EXPECT_TRUE(r2->riuscita) << r2->valore;
    EXPECT_EQ(r1->valore, json("/home/anna/uno"));
    EXPECT_EQ(r2->valore, json("/home/anna/due"));
    incontro = nullptr;
}

// A body that tells which record instances it got and in what state.
Registro* registro_atteso = nullptr;
Esito<json> guarda_record(std::shared_ptr<chat::Chat> chat, aggiornamento::Aggiornamento& agg) {
    return json{{"stessa_chat", chat == registro_atteso->chat},
                {"stesso_aggiornamento", &agg == registro_atteso->aggiornamento.get()},
                {"occupata", chat::chat_occupata(*chat)},
                {"annullato", agg.annulla->load()},
                {"controllato", agg.stato->blocca()->controllato.has_value()}};
}
Esito<json> guarda_accesso(Custodito<pannello::Accesso>& accesso) {
    return json{{"stesso", &accesso == registro_atteso->pannello_accesso.get()},
                {"uscita", *accesso.blocca()->uscita->blocca()}};
}

TEST(Motore, ICorpiRicevonoIRecordDelMotoreVuoti) {
    Tabella tabella;
    tabella.sostituisci({"ricomincia_da_capo", lega<&guarda_record>});
    tabella.sostituisci({"accesso_avvia", lega<&guarda_accesso>});
    prova::GuscioFinto guscio;
    Motore motore(guscio.app, tabella.righe());
    registro_atteso = &motore.registro();

    ChiamataProva ricomincia("ricomincia_da_capo", corpo("{}"));
    ChiamataProva accesso("accesso_avvia", corpo("{}"));
    ASSERT_TRUE(motore.smista(ricomincia.prendi()));
    ASSERT_TRUE(motore.smista(accesso.prendi()));
    EXPECT_EQ(ricomincia.attendi()->valore,
              (json{{"stessa_chat", true}, {"stesso_aggiornamento", true}, {"occupata", false}, {"annullato", false},
                    {"controllato", false}}));
    EXPECT_EQ(accesso.attendi()->valore, (json{{"stesso", true}, {"uscita", ""}}));
    registro_atteso = nullptr;
}

Esito<json> lancia(std::string) { throw std::runtime_error("guasto"); }
Esito<json> cartella_al_posto_del_file(std::string) { return std::unexpected(Errore::da_errno("open", EISDIR)); }

// What fails inside a body reaches the customer in their words, and the system's words reach the
// technical log, where support reads them.
TEST(Motore, IlClienteLeggeLeSueParoleEIlLogQuelleDelSistema) {
    prova::CasaProva casa;
    prova::LinguaTemporanea italiano(false);
    struct Caso {
        Gestore corpo;
        std::string rifiuto, nel_log;
    } const casi[] = {
        {{"lingua_salva", lega<&lancia>}, "Qualcosa è andato storto dentro l'app: riprova; se succede ancora, manda il rapporto a VRK dalla Casa.",
         "lingua_salva ended with an exception: guasto"},
        {{"lingua_salva", lega<&cartella_al_posto_del_file>},
         "Non sono riuscito ad aprire un file: al posto di un file c'è una cartella. Sposta o rinomina quello che c'è al suo posto e riprova.",
         "lingua_salva: open: Is a directory"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nel_log);
        Tabella tabella;
        tabella.sostituisci(caso.corpo);
        prova::GuscioFinto guscio;
        Motore motore(guscio.app, tabella.righe());
        ChiamataProva chiamata("lingua_salva", corpo(R"({"lingua":"it"})"));
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(motore.smista(chiamata.prendi()));
        const auto ricevuta = chiamata.attendi();
        ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ricevuta.has_value());
        EXPECT_FALSE(ricevuta->riuscita);
        EXPECT_EQ(ricevuta->valore, json(caso.rifiuto));
        const auto log = prova::leggi_file(casa.casa / ".velandrino-supporto" / "avvisi.log").value_or("");
        EXPECT_NE(log.find(caso.nel_log), std::string::npos) << log;
    }
}

}  // namespace
}  // namespace vrk::comandi
