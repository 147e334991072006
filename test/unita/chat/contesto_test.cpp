#include "aiuto.hpp"

#include "app/chat/figlio.hpp"
#include "piattaforma/testo.hpp"
#include "supporto/guscio_finto.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace vrk::chat::interno {
namespace {

// A pretend child whose standard input is a pipe the test reads.
class ConIngresso : public ConFiglio {
protected:
    ConIngresso() {
        int estremi[2];
        EXPECT_EQ(::pipe2(estremi, O_CLOEXEC | O_NONBLOCK), 0);
        m_lettura = Fd(estremi[0]);
        stato.figlio->ingresso = std::make_shared<Ingresso>(Fd(estremi[1]));
        condiviso->stato = std::move(stato);
    }

    ContestoChat contesto() {
        auto emettitore = std::make_shared<const Emettitore>([this](const json& e) { guscio.eventi.emetti("chat-evento", e); });
        return {condiviso, std::make_shared<const ConfigurazioneChat>(configurazione), std::move(emettitore)};
    }

    std::vector<json> scritte() {
        std::string letto;
        char buffer[4096];
        for (ssize_t n; (n = ::read(m_lettura.get(), buffer, sizeof buffer)) > 0;) letto.append(buffer, static_cast<std::size_t>(n));
        std::vector<json> righe;
        for (auto riga : testo::righe(letto))
            if (!riga.empty()) righe.push_back(json::parse(riga));
        return righe;
    }

    std::vector<json> eventi() {
        std::vector<json> soli;
        for (const auto& [nome, dati] : guscio.eventi.eventi()) soli.push_back(dati);
        return soli;
    }

    void domanda(std::uint64_t numero, std::string id, std::uint64_t generazione) {
        condiviso->stato.domande[numero] = Domanda{std::move(id), lavoro.string(), "Bash", {{"command", "touch a"}}, std::nullopt, generazione};
    }

    std::shared_ptr<Condiviso> condiviso = std::make_shared<Condiviso>();
    prova::GuscioFinto guscio;
    Fd m_lettura;
};

TEST_F(ConIngresso, UnoStopInterrompeIlTurno) {
    condiviso->stato.turno_in_corso = true;
    domanda(1, "r-vecchia", 0);  // asked by an earlier child
    domanda(2, "r-1", 1);
    interrompi_turno(contesto(), PerStop::Si);

    EXPECT_TRUE(condiviso->stato.fermato);
    EXPECT_TRUE(condiviso->stato.domande.empty());
    EXPECT_EQ(scritte(), (std::vector<json>{
                             {{"response", {{"request_id", "r-1"}, {"response", {{"behavior", "deny"}, {"message", "Uno STOP è stato acceso: fermato."}}}, {"subtype", "success"}}}, {"type", "control_response"}},
                             {{"request", {{"subtype", "interrupt"}}}, {"request_id", "ferma-1"}, {"type", "control_request"}},
                         }));
    EXPECT_EQ(eventi(), (std::vector<json>{
                            {{"id", "p1"}, {"scelta", "scaduto"}, {"tipo", "permesso-chiuso"}},
                            {{"id", "p2"}, {"scelta", "scaduto"}, {"tipo", "permesso-chiuso"}},
                            {{"testo", "Hai acceso uno STOP: ho fermato la risposta in corso."}, {"tipo", "avviso"}},
                        }));
}

TEST_F(ConIngresso, SenzaTurnoNonSiInterrompeNiente) {
    domanda(1, "r-1", 1);
    interrompi_turno(contesto(), PerStop::No);
    EXPECT_FALSE(condiviso->stato.fermato);
    EXPECT_EQ(condiviso->stato.domande.size(), 1u);
    EXPECT_TRUE(scritte().empty());
    EXPECT_TRUE(eventi().empty());
}

TEST_F(ConIngresso, IlFermaDelCliente) {
    condiviso->stato.turno_in_corso = true;
    domanda(1, "r-1", 1);
    interrompi_turno(contesto(), PerStop::No);
    const auto righe = scritte();
    ASSERT_EQ(righe.size(), 2u);
    EXPECT_EQ(righe[0]["response"]["response"]["message"], "Il cliente ha premuto Ferma.");
    EXPECT_EQ(eventi().size(), 1u) << "no warning for the customer's own stop";
}

// A decision that takes long: it waits until the test lets it go.
struct Attesa {
    std::mutex mutex;
    std::condition_variable segnale;
    int iniziate = 0;
    bool via = false;
};
Attesa g_attesa;

regole::DecisionePermesso decisione_lenta(std::string_view, const json&, std::string_view, std::string_view, std::string_view) {
    std::unique_lock blocco(g_attesa.mutex);
    ++g_attesa.iniziate;
    g_attesa.segnale.notify_all();
    g_attesa.segnale.wait(blocco, [] { return g_attesa.via; });
    return regole::Rifiuta{"no"};
}

class Decisione : public ConIngresso {
protected:
    Decisione() {
        g_attesa.iniziate = 0;
        g_attesa.via = false;
        configurazione.decidi = decisione_lenta;
        condiviso->stato.figlio->decisioni = std::make_unique<Decisioni>(contesto());
        condiviso->stato.turno_in_corso = true;
    }
    ~Decisione() override { lascia(); }

    void lascia() {
        std::lock_guard blocco(g_attesa.mutex);
        g_attesa.via = true;
        g_attesa.segnale.notify_all();
    }
    void attendi_iniziate(int n) {
        std::unique_lock blocco(g_attesa.mutex);
        ASSERT_TRUE(g_attesa.segnale.wait_for(blocco, std::chrono::seconds(10), [&] { return g_attesa.iniziate == n; }));
    }
    // What the chat did by now, once `condizione` holds (or ten seconds passed).
    template <class Condizione>
    void attendi(Condizione condizione) {
        for (int i = 0; i < 1000 && !condizione(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Lotto riga(std::string_view testo) {
        Blocco bloccato(*condiviso);
        return gestisci_riga_claude(testo, configurazione, *bloccato);
    }

    static std::string richiesta(std::string_view id) {
        return json{{"type", "control_request"}, {"request_id", id},
                    {"request", {{"subtype", "can_use_tool"}, {"tool_name", "Bash"}, {"input", {{"command", "ls"}}}, {"tool_use_id", "t"}}}}
            .dump();
    }
};

// The reader hands the request over and goes on: the stream and the chat lock stay free while
// the rules decide, and the verdict comes back afterwards, for its own child only.
TEST_F(Decisione, UnaDecisioneLentaNonFermaIlLettore) {
    EXPECT_TRUE(riga(richiesta("r-1")).righe.empty());
    attendi_iniziate(1);
    const auto testo = riga(R"({"type":"assistant","message":{"id":"m","content":[{"type":"text","text":"intanto"}]}})");
    EXPECT_EQ(testo.eventi, (std::vector<json>{{{"delta", "intanto"}, {"tipo", "testo"}}}));
    EXPECT_TRUE(scritte().empty());

    lascia();
    attendi([&] { return !eventi().empty(); });
    EXPECT_EQ(eventi(), (std::vector<json>{{{"testo", "no"}, {"tipo", "bloccato"}}}));
    EXPECT_EQ(scritte(), (std::vector<json>{regole::risposta_nega("r-1", "no")}));
    Blocco bloccato(*condiviso);
    EXPECT_TRUE(bloccato->in_decisione.empty());
}

// Stop while a request is being decided answers it at once; the verdict that follows is dropped,
// and so is one for a request Claude Code withdrew.
TEST_F(Decisione, FermaMentreSiDecide) {
    (void)riga(richiesta("r-1"));
    (void)riga(richiesta("r-2"));
    attendi_iniziate(1);
    (void)riga(R"({"type":"control_cancel_request","request_id":"r-2"})");
    interrompi_turno(contesto(), PerStop::No);
    EXPECT_EQ(scritte(), (std::vector<json>{regole::risposta_nega("r-1", "Il cliente ha premuto Ferma."),
                                            {{"request", {{"subtype", "interrupt"}}}, {"request_id", "ferma-1"}, {"type", "control_request"}}}));
    lascia();
    attendi_iniziate(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(scritte().empty());
    EXPECT_TRUE(eventi().empty());
}

TEST(UscitaAltro, CampioneLimitato) {
    std::string altro;
    aggiungi_altro(altro, std::string(10000, 'x'));
    EXPECT_EQ(altro, std::string(500, 'x') + "\n");
    std::string lettere;
    for (int i = 0; i < 600; ++i) lettere += "è";
    altro.clear();
    aggiungi_altro(altro, lettere);
    EXPECT_EQ(testo::conta_caratteri(altro), 501u);
    while (altro.size() < massimo_altro) aggiungi_altro(altro, std::string(499, 'y'));
    const auto pieno = altro.size();
    aggiungi_altro(altro, "ancora");
    EXPECT_EQ(altro.size(), pieno);
    EXPECT_LT(pieno, massimo_altro + caratteri_altro + 1);
}

TEST(IdDomanda, Lettura) {
    struct Caso {
        const char* id;
        std::optional<std::uint64_t> numero;
    };
    const Caso casi[] = {{"p1", 1}, {"p42", 42}, {"p", std::nullopt}, {"p01", std::nullopt}, {"q1", std::nullopt}, {"p1x", std::nullopt}, {"P1", std::nullopt}};
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.id);
        EXPECT_EQ(numero_domanda(caso.id), caso.numero);
    }
}

}  // namespace
}  // namespace vrk::chat::interno
