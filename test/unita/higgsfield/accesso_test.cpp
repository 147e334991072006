#include "app/higgsfield/higgsfield.hpp"
#include "app/higgsfield/interno.hpp"
#include "aiuto.hpp"
#include "supporto/guscio_finto.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace vrk::higgsfield {
namespace {

using namespace std::chrono_literals;

const std::string figlio = std::string(VRK_CARTELLA_FINTI_BUILD) + "/figlio";
const std::string radice = "https://higgsfield.ai/";

TEST(IndirizzoAccesso, PrimoIndirizzo) {
    struct Caso {
        std::string_view testo;
        std::optional<std::string> atteso;
    };
    const Caso casi[] = {
        {"Apri https://higgsfield.ai/login?x=1 nel browser", "https://higgsfield.ai/login?x=1"},
        {"[https://higgsfield.ai/a]fine", "https://higgsfield.ai/a"},
        {"\"https://higgsfield.ai/b\" ecco", "https://higgsfield.ai/b"},
        {"https://higgsfield.ai/c\r\naltro", "https://higgsfield.ai/c"},
        {"https://higgsfield.ai/d\u00A0dopo", "https://higgsfield.ai/d"},
        {"https://higgsfield.ai/e\u0085dopo", "https://higgsfield.ai/e"},
        {"https://higgsfield.ai/à-é", "https://higgsfield.ai/à-é"},
        {"http://higgsfield.ai/", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        EXPECT_EQ(primo_indirizzo(caso.testo), caso.atteso);
    }
}

TEST(IndirizzoAccesso, Ammesso) {
    struct Caso {
        std::string indirizzo;
        bool atteso;
    };
    const Caso casi[] = {
        {radice + "oauth?s=1", true},
        {"https://auth.higgsfield.ai/sign-in", true},
        {"https://higgsfield.ai.altro.com/", false},
        {"https://altro.ai/https://higgsfield.ai/", false},
        {radice + "l'accesso", false},
        {radice + "a\"b", false},
        {radice + std::string(1999 - radice.size(), 'x'), true},
        {radice + std::string(2000 - radice.size(), 'x'), false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.indirizzo.substr(0, 60));
        EXPECT_EQ(indirizzo_accesso_ammesso(caso.indirizzo), caso.atteso);
    }
}

processo::DescrizioneComando accesso_finto(std::string_view stampa, std::string_view dormi = "30") {
    return {.programma = figlio, .argomenti = {"stampa", std::string(stampa), "dormi", std::string(dormi)}};
}

// The slot is the process's own: every test leaves it empty.
class Slot : public ::testing::Test {
protected:
    void TearDown() override { ferma_accesso_higgsfield(); }

    static std::optional<std::string> attendi_indirizzo() {
        for (int i = 0; i < 50; ++i) {
            if (auto indirizzo = indirizzo_accesso_higgsfield()) return indirizzo;
            std::this_thread::sleep_for(100ms);
        }
        return std::nullopt;
    }
};

TEST_F(Slot, VuotoAllInizio) {
    EXPECT_FALSE(accesso_higgsfield_in_corso());
    EXPECT_EQ(indirizzo_accesso_higgsfield(), std::nullopt);
    ferma_accesso_higgsfield();
}

TEST(TerminaleDellAccesso, LargoDuemilaColonne) {
    // A sign-in that lays its text out to the terminal's width keeps a long address on one line.
    auto sessione = pseudo::avvia_pseudo({.programma = figlio, .argomenti = {"misura"}}, pseudo::PermettiBatch::Si,
                                         misura_accesso);
    ASSERT_TRUE(sessione);
    EXPECT_NE((*sessione)->concludi().find("misura: 40x2000"), std::string::npos);
}

TEST_F(Slot, IndirizzoDallaSuaUscita) {
    const std::string indirizzo = radice + "oauth/authorize?" + std::string(900, 'q');
    ASSERT_TRUE(avvia_accesso_con(accesso_finto("\\e[1mApri\\e[0m " + indirizzo + "\\n")));
    EXPECT_TRUE(accesso_higgsfield_in_corso());
    EXPECT_EQ(attendi_indirizzo(), indirizzo);
    ferma_accesso_higgsfield();
    EXPECT_FALSE(accesso_higgsfield_in_corso());
    EXPECT_EQ(indirizzo_accesso_higgsfield(), std::nullopt);
}

TEST_F(Slot, SoloIlPrimoIndirizzoConta) {
    ASSERT_TRUE(avvia_accesso_con(accesso_finto("vedi https://altro.example/x poi " + radice + "login\\n")));
    std::this_thread::sleep_for(800ms);
    EXPECT_EQ(indirizzo_accesso_higgsfield(), std::nullopt);
}

TEST_F(Slot, UnSecondoAccessoFermaIlPrimo) {
    ASSERT_TRUE(avvia_accesso_con(accesso_finto(radice + "uno\\n")));
    ASSERT_EQ(attendi_indirizzo(), radice + "uno");
    ASSERT_TRUE(avvia_accesso_con(accesso_finto(radice + "due\\n")));
    EXPECT_EQ(attendi_indirizzo(), radice + "due");
    // The second one's age counts from its own start.
    EXPECT_TRUE(accesso_higgsfield_in_corso(Orologio::now() + 599s));
}

TEST_F(Slot, DieciMinutiBastano) {
    ASSERT_TRUE(avvia_accesso_con(accesso_finto(radice + "x\\n")));
    EXPECT_TRUE(accesso_higgsfield_in_corso(Orologio::now() + 599s));
    EXPECT_FALSE(accesso_higgsfield_in_corso(Orologio::now() + 600s));
    // Taken out of the slot: nothing is left to reopen.
    EXPECT_FALSE(accesso_higgsfield_in_corso());
    EXPECT_EQ(indirizzo_accesso_higgsfield(), std::nullopt);
}

// Whether a running process holds the text in its command line (an ended one has none left).
bool in_esecuzione(const std::string& segno) {
    for (const auto& voce : std::filesystem::directory_iterator("/proc")) {
        const auto riga = prova::leggi_file(voce.path() / "cmdline").value_or("");
        if (riga.find(segno) != std::string::npos) return true;
    }
    return false;
}

TEST_F(Slot, FinitoDaSoloRestaFinoAlControllo) {
    ASSERT_TRUE(avvia_accesso_con(accesso_finto(radice + "finito\\n", "0")));
    ASSERT_EQ(attendi_indirizzo(), radice + "finito");
    for (int i = 0; i < 100 && in_esecuzione(radice + "finito"); ++i) std::this_thread::sleep_for(100ms);
    ASSERT_FALSE(in_esecuzione(radice + "finito"));
    // The child has ended: its last text is still there until the next check empties the slot.
    EXPECT_EQ(indirizzo_accesso_higgsfield(), radice + "finito");
    EXPECT_FALSE(accesso_higgsfield_in_corso());
    EXPECT_EQ(indirizzo_accesso_higgsfield(), std::nullopt);
}

TEST_F(Slot, ProgrammaCheNonParte) {
    prova::LinguaTemporanea italiano(false);
    const auto esito = avvia_accesso_con({.programma = "/nessuno/claude"});
    ASSERT_FALSE(esito);
    EXPECT_TRUE(esito.error().messaggio.starts_with("Il login non parte: ")) << esito.error().messaggio;
    EXPECT_FALSE(accesso_higgsfield_in_corso());
}

class Comandi : public prova_hf::Casa {
protected:
    prova::GuscioFinto guscio;
    void TearDown() override { ferma_accesso_higgsfield(); }
};

TEST_F(Comandi, LoginSenzaRegistrazioneNonParte) {
    script();
    freni();
    prova::VariabileTemporanea senza("VRK_STRUMENTI_APPLE", "0");
    const auto risposta = higgsfield_login(cartella());
    ASSERT_TRUE(risposta);
    EXPECT_EQ((*risposta)["ok"], false);
    EXPECT_EQ((*risposta)["stato"]["stato"], "account");
    EXPECT_EQ(log_installer(), "");
}

TEST_F(Comandi, LoginASeccoSoloNelRegistro) {
    script();
    freni();
    registra_utente();
    const auto risposta = higgsfield_login(cartella());
    ASSERT_TRUE(risposta);
    EXPECT_EQ((*risposta)["ok"], true);
    EXPECT_NE(log_installer().find("AVREBBE ESEGUITO: claude mcp login higgsfield (login nel browser)"),
              std::string::npos);
    EXPECT_EQ(higgsfield_riapri(), json({{"ok", false}}));
    const auto controllo = higgsfield_controlla(guscio.app, cartella());
    ASSERT_TRUE(controllo);
    EXPECT_FALSE(controllo->contains("indirizzo"));
    {
        prova::VariabileTemporanea senza("VRK_STRUMENTI_APPLE", "0");
        EXPECT_EQ(*higgsfield_login(cartella()), json({{"ok", false}, {"motivo", "strumenti-apple"}}));
    }
}

TEST_F(Comandi, RiapriASeccoNonScriveLIndirizzo) {
    ASSERT_TRUE(avvia_accesso_con(accesso_finto(radice + "segreto-di-stato\\n")));
    for (int i = 0; i < 50 && !indirizzo_accesso_higgsfield(); ++i) std::this_thread::sleep_for(100ms);
    EXPECT_EQ(higgsfield_riapri(), json({{"ok", true}}));
    EXPECT_NE(log_installer().find("open <pagina del login di Higgsfield>"), std::string::npos);
    EXPECT_EQ(log_installer().find("segreto-di-stato"), std::string::npos);
}

TEST_F(Comandi, ControllaCollegatoFermaLAccesso) {
    script();
    freni();
    registra_utente();
    ASSERT_TRUE(avvia_accesso_con(accesso_finto(radice + "ancora\\n")));
    for (int i = 0; i < 50 && !indirizzo_accesso_higgsfield(); ++i) std::this_thread::sleep_for(100ms);
    {
        const auto in_corso = higgsfield_controlla(guscio.app, cartella());
        ASSERT_TRUE(in_corso);
        EXPECT_EQ((*in_corso)["stato"]["stato"], "login-in-corso");
        EXPECT_EQ((*in_corso)["indirizzo"], radice + "ancora");
    }
    prova::VariabileTemporanea collegato("VRK_HIGGSFIELD", "collegato");
    int portata_avanti = 0;
    guscio.app.porta_avanti = [&] { ++portata_avanti; };
    const auto fatto = higgsfield_controlla(guscio.app, cartella());
    ASSERT_TRUE(fatto);
    EXPECT_EQ((*fatto)["stato"]["login"], "collegato");
    EXPECT_FALSE(fatto->contains("indirizzo"));
    EXPECT_FALSE(accesso_higgsfield_in_corso());
    EXPECT_EQ(portata_avanti, 1);
}

}  // namespace
}  // namespace vrk::higgsfield
