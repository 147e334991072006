// The built velandrino-comando, run as a test or a reviewer runs it.
#include "app/comandi/tabella.hpp"
#include "piattaforma/json.hpp"
#include "piattaforma/percorsi.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace vrk::comandi {
namespace {

using prova::CartellaTemporanea;
using prova::VariabileTemporanea;

const std::string programma = std::string(VRK_CARTELLA_BUILD) + "/velandrino-comando";

struct Esecuzione {
    int stato = -1;
    std::string uscita;
};

// Started at once; `finisci` collects the output and the exit status.
class Avviato {
public:
    explicit Avviato(const std::vector<std::string>& argomenti) {
        const auto tra_apici = [](std::string& riga, const std::string& parola) {
            riga.append(" '").append(percorsi::apici_sh(parola)).append("'");
        };
        std::string riga;
        tra_apici(riga, programma);
        for (const auto& a : argomenti) tra_apici(riga, a);
        riga.append(" </dev/null 2>/dev/null");
        m_tubo = ::popen(riga.c_str(), "r");
    }
    Esecuzione finisci() {
        Esecuzione esecuzione;
        if (!m_tubo) return esecuzione;
        char buffer[4096];
        for (std::size_t letti; (letti = std::fread(buffer, 1, sizeof buffer, m_tubo)) > 0;)
            esecuzione.uscita.append(buffer, letti);
        const int stato = ::pclose(std::exchange(m_tubo, nullptr));
        esecuzione.stato = WIFEXITED(stato) ? WEXITSTATUS(stato) : -1;
        return esecuzione;
    }
    ~Avviato() {
        if (m_tubo) ::pclose(m_tubo);
    }

private:
    FILE* m_tubo = nullptr;
};

Esecuzione esegui(const std::vector<std::string>& argomenti) { return Avviato(argomenti).finisci(); }

class Comando : public ::testing::Test {
protected:
    CartellaTemporanea home;
    VariabileTemporanea h{"HOME", home.testo()};
    VariabileTemporanea secco{"VRK_INSTALLER_DRY_RUN", "1"};
    VariabileTemporanea lingua{"VRK_LINGUA", "it"};
    VariabileTemporanea automatico{"VRK_AUTO", std::nullopt};
};

TEST_F(Comando, RifiutiDelloSmistatore) {
    struct Caso {
        std::vector<std::string> argomenti;
        const char* errore;
    };
    const Caso casi[] = {
        {{"Chat_invia", R"({"cartella":"/c","messaggio":"m"})"}, "Command Chat_invia not found"},
        {{"chat_invia", R"({"messaggio":"ciao"})"}, "command chat_invia missing required key cartella"},
        {{"aggiornamento_stato", R"({"forza":"sì"})"},
         "invalid args `forza` for command `aggiornamento_stato`: invalid type: string, expected a boolean"},
        {{"--byte", "chat_invia", "ciao"},
         "command chat_invia expected a value for key cartella but the IPC call used a bytes payload"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.argomenti[0]);
        const auto esecuzione = esegui(caso.argomenti);
        EXPECT_EQ(esecuzione.stato, 1);
        EXPECT_EQ(esecuzione.uscita, testo_json(json{{"errore", caso.errore}}) + "\n");
    }
}

TEST_F(Comando, ErroriDUso) {
    const std::vector<std::string> casi[] = {{}, {"chat_invia", "{non json"}, {"--secondi", "x", "stop_stato"}, {"--boh", "stop_stato"}};
    for (const auto& argomenti : casi) {
        const auto esecuzione = esegui(argomenti);
        EXPECT_EQ(esecuzione.stato, 2);
        EXPECT_EQ(esecuzione.uscita, "");
    }
}

TEST_F(Comando, OgniNomeEUnComando) {
    // A byte payload: commands with arguments refuse it at once, without running their bodies,
    // and the others ignore it. A few at a time, each bounded.
    constexpr std::size_t insieme = 16;
    for (std::size_t inizio = 0; inizio < comandi.size(); inizio += insieme) {
        std::vector<std::unique_ptr<Avviato>> avviati;
        for (std::size_t i = inizio; i < std::min(comandi.size(), inizio + insieme); ++i)
            avviati.push_back(std::make_unique<Avviato>(
                std::vector<std::string>{"--secondi", "5", "--byte", std::string(comandi[i].nome), "x"}));
        for (std::size_t k = 0; k < avviati.size(); ++k) {
            const std::string nome(comandi[inizio + k].nome);
            SCOPED_TRACE(nome);
            const auto esecuzione = avviati[k]->finisci();
            EXPECT_NE(esecuzione.stato, -1);
            EXPECT_EQ(esecuzione.uscita.find("Command " + nome + " not found"), std::string::npos) << esecuzione.uscita;
            // A body that is still busy after the bound is a command too.
            if (esecuzione.stato == 2 && esecuzione.uscita.empty()) continue;
            const auto prima = analizza_json(esecuzione.uscita.substr(0, esecuzione.uscita.find('\n')));
            ASSERT_TRUE(prima.has_value()) << esecuzione.uscita;
            EXPECT_TRUE(prima->contains("ok") || prima->contains("errore")) << esecuzione.uscita;
        }
    }
}

// A FIFO in the settings file's place reads as no settings: the runner (and the window's start,
// which reads the same file) does not wait on it.
TEST_F(Comando, ImpostazioniCheSonoUnaFifo) {
    ASSERT_EQ(::mkfifo((home / ".velandrino-app.json").c_str(), 0600), 0);
    const auto esecuzione = esegui({"--secondi", "10", "app_leggi", "{}"});
    EXPECT_EQ(esecuzione.stato, 0) << esecuzione.uscita;
    const auto risposta = analizza_json(esecuzione.uscita.substr(0, esecuzione.uscita.find('\n')));
    ASSERT_TRUE(risposta) << esecuzione.uscita;
    EXPECT_EQ((*risposta)["ok"]["lingua"], "it");
}

// A well-typed value for an argument of this type.
json valore_di(Tipo tipo) {
    switch (tipo) {
        case Tipo::Testo: return "x";
        case Tipo::Booleano: return false;
        case Tipo::Numero:
        case Tipo::Naturale: return 1;
        case Tipo::ListaTesti:
        case Tipo::ListaRecord: return json::array();
        case Tipo::Oggetto:
        case Tipo::Valore: break;
    }
    return json::object();
}

// Every command of the table, with each of its required keys missing in turn and every other key
// well typed: the runner refuses the call with the table's words, and no body runs.
TEST_F(Comando, OgniChiaveRichiestaMancante) {
    struct Prova {
        std::string attesa;
        std::unique_ptr<Avviato> avviato;
    };
    std::vector<Prova> prove;
    const auto raccogli = [&prove] {
        for (auto& prova : prove) {
            SCOPED_TRACE(prova.attesa);
            const auto esecuzione = prova.avviato->finisci();
            EXPECT_EQ(esecuzione.stato, 1);
            EXPECT_EQ(esecuzione.uscita, testo_json(json{{"errore", prova.attesa}}) + "\n");
        }
        prove.clear();
    };
    for (const auto& comando : comandi)
        for (const auto& mancante : comando.argomenti) {
            if (mancante.facoltativo) continue;
            json argomenti = json::object();
            for (const auto& altro : comando.argomenti)
                if (altro.chiave != mancante.chiave) argomenti[std::string(altro.chiave)] = valore_di(altro.tipo);
            const std::string nome(comando.nome);
            prove.push_back({"command " + nome + " missing required key " + std::string(mancante.chiave),
                             std::make_unique<Avviato>(
                                 std::vector<std::string>{"--secondi", "5", nome, testo_json(argomenti)})});
            if (prove.size() == 16) raccogli();
        }
    raccogli();
}

}  // namespace
}  // namespace vrk::comandi
