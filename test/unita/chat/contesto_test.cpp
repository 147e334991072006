#include "aiuto.hpp"

#include "app/chat/figlio.hpp"
#include "piattaforma/testo.hpp"
#include "supporto/guscio_finto.hpp"

#include <gtest/gtest.h>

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
