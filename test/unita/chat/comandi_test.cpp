#include "aiuto.hpp"

#include "app/chat/chat.hpp"
#include "app/chat/sessioni.hpp"
#include "supporto/guscio_finto.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace vrk::chat {
namespace {

using interno::LinguaTemporanea;
using prova::CartellaTemporanea;
using prova::VariabileTemporanea;

constexpr std::string_view claude_assente = "Claude non si trova sul PC: installalo dal passo «Claude».";
constexpr std::string_view cartella_assente = "La cartella del sistema non c'è più.";

class Comandi : public ::testing::Test {
protected:
    Comandi() { std::filesystem::create_directories(lavoro); }
    ~Comandi() override { chiudi_chat(chat); }

    std::string file_chat() const { return (home / ".velandrino-supporto" / "chat.json").string(); }
    std::string registro() const { return prova::leggi_file(lavoro / "registro" / "approvazioni.md").value_or(""); }
    static std::string testo_di(const Esito<json>& esito) { return esito ? "ok" : esito.error().messaggio; }
    static std::string testo_di(const Esito<void>& esito) { return esito ? "ok" : esito.error().messaggio; }

    VariabileTemporanea a_secco{"VRK_INSTALLER_DRY_RUN", "1"};
    CartellaTemporanea home;
    VariabileTemporanea variabile_home{"HOME", home.testo()};
    VariabileTemporanea claude{"VRK_CLAUDE_BIN", std::string(VRK_CARTELLA_FINTI) + "/claude"};
    VariabileTemporanea automatico{"VRK_AUTO", std::nullopt};
    LinguaTemporanea italiano{false};
    std::filesystem::path lavoro = home / "sistema";
    prova::GuscioFinto guscio;
    Chat chat;
};

TEST_F(Comandi, SenzaClaudeNienteParteENienteSiScrive) {
    VariabileTemporanea senza("VRK_CLAUDE_BIN", std::nullopt);
    EXPECT_EQ(testo_di(chat_invia(guscio.app, chat, lavoro.string(), "ciao")), claude_assente);
    EXPECT_EQ(testo_di(chat_nuova(guscio.app, chat, lavoro.string())), claude_assente);
    EXPECT_EQ(testo_di(chat_ferma(guscio.app, chat)), claude_assente);
    EXPECT_EQ(testo_di(chat_rispondi(guscio.app, chat, "p1", "si")), claude_assente);
    EXPECT_FALSE(std::filesystem::exists(file_chat()));

    // The status still answers, with what it can say without Claude Code.
    std::filesystem::create_directories(lavoro / ".claude" / "commands");
    prova::scrivi_file(lavoro / ".claude" / "commands" / "sera.md", "sera");
    const auto stato = chat_stato(guscio.app, chat, lavoro.string());
    ASSERT_TRUE(stato.has_value());
    EXPECT_EQ(*stato, (json{{"comandi", json::array()}, {"errore", claude_assente}, {"in_corso", false}, {"motivo", "assente"},
                            {"sempre", json::array()}, {"sessione", false}, {"stop", ""}}));
}

TEST_F(Comandi, CartellaDelSistema) {
    prova::scrivi_file(home / "file.txt", "x");
    for (const auto& cartella : {(home / "sparita").string(), (home / "file.txt").string()}) {
        SCOPED_TRACE(cartella);
        EXPECT_EQ(testo_di(chat_invia(guscio.app, chat, cartella, "ciao")), cartella_assente);
        EXPECT_EQ(testo_di(chat_nuova(guscio.app, chat, cartella)), cartella_assente);
        EXPECT_EQ(testo_di(chat_stato(guscio.app, chat, cartella)), cartella_assente);
        EXPECT_EQ(testo_di(chat_apri_registro(cartella)), cartella_assente);
    }
    // The folder check's own refusals come as they are.
    EXPECT_NE(testo_di(chat_invia(guscio.app, chat, "sistema", "ciao")), "ok");
}

TEST_F(Comandi, LunghezzaDelMessaggio) {
    const std::string rifiutato = "Scrivi un messaggio (al massimo 8000 caratteri).";
    std::string lungo;
    for (int i = 0; i < 8001; ++i) lungo += "è";
    EXPECT_EQ(testo_di(chat_invia(guscio.app, chat, lavoro.string(), lungo)), rifiutato);
    EXPECT_EQ(testo_di(chat_invia(guscio.app, chat, lavoro.string(), " \n\t\u00A0 ")), rifiutato);
    lungo.resize(lungo.size() - std::string("è").size());
    // A turn that goes on until it is stopped.
    prova::scrivi_file(home / "scenario.json", R"({"connesso": true, "turni": [{"passi": [{"testo": "Inizio"}, {"attendi_ms": 20000}]}]})");
    VariabileTemporanea scenario("VRK_FINTO_SCENARIO", (home / "scenario.json").string());
    const auto accettato = chat_invia(guscio.app, chat, lavoro.string(), "  " + lungo + "\n");
    ASSERT_TRUE(accettato.has_value()) << accettato.error().messaggio;
    EXPECT_EQ(*accettato, (json{{"avviato", true}, {"ok", true}, {"ripresa", false}, {"stop", ""}}));
    EXPECT_TRUE(chat_occupata(chat));
    // A second message while the first is being answered does not reach Claude.
    EXPECT_EQ(testo_di(chat_invia(guscio.app, chat, lavoro.string(), "ancora")),
              "Claude sta ancora rispondendo: aspetta, oppure premi «Ferma».");

    // Stopped once Claude Code has begun the turn.
    const auto venuto = [&](const json& atteso) {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            for (const auto& [nome, dati] : guscio.eventi.eventi())
                if (nome == "chat-evento" && dati == atteso) return true;
            if (std::chrono::steady_clock::now() >= limite) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    ASSERT_TRUE(venuto({{"delta", "Inizio"}, {"tipo", "testo"}}));
    ASSERT_TRUE(chat_ferma(guscio.app, chat).has_value());
    EXPECT_TRUE(venuto({{"fermato", true}, {"ok", true}, {"tipo", "fine"}}));
    EXPECT_FALSE(chat_occupata(chat));
}

TEST_F(Comandi, StatoDellaChat) {
    const auto cartella_claude = lavoro / ".claude";
    prova::scrivi_file(cartella_claude / "commands" / "sera.md", "sera");
    prova::scrivi_file(cartella_claude / "skills" / "impara" / "SKILL.md", "impara");
    std::filesystem::create_directories(cartella_claude / "commands" / "recap.md");
    std::filesystem::create_directories(lavoro / "registro");
    prova::scrivi_file(home / "dorvanta" / "controllo" / "STOP", "");
    prova::scrivi_file(home / "dorvanta" / "controllo" / "FERMA-TUTTO", "");
    prova::scrivi_file(file_chat(), json{{"cartelle", {{lavoro.string(), {{"sessione", "5EFF8B16-4D7E-43F1-B212-10A434A97851"},
                                                                          {"sempre", {"Bash(ls -la)", "Read(./**)", "Bash(rm *)"}}}}}}}.dump());
    const auto stato = chat_stato(guscio.app, chat, lavoro.string());
    ASSERT_TRUE(stato.has_value()) << stato.error().messaggio;
    EXPECT_EQ(*stato, (json{{"comandi", {"impara", "sera"}}, {"in_corso", false}, {"registro", false},
                            {"sempre", {"Bash(ls -la)"}}, {"sessione", true}, {"stop", "tutto"}}));
    prova::scrivi_file(lavoro / "registro" / "approvazioni.md", "");
    EXPECT_EQ((*chat_stato(guscio.app, chat, lavoro.string()))["registro"], true);
}

TEST_F(Comandi, RisposteNonValide) {
    EXPECT_EQ(testo_di(chat_rispondi(guscio.app, chat, "p1", "Si")), "Risposta sconosciuta.");
    EXPECT_EQ(testo_di(chat_rispondi(guscio.app, chat, "p1", "si")),
              "Questa richiesta non vale più: Claude ha già finito o è stato fermato.");
    // Stopping with no turn in progress changes nothing.
    EXPECT_EQ(testo_di(chat_ferma(guscio.app, chat)), "ok");
    EXPECT_TRUE(guscio.eventi.eventi().empty());
}

TEST_F(Comandi, RevocaEDimentica) {
    const std::string sessione = "5eff8b16-4d7e-43f1-b212-10a434a97851";
    prova::scrivi_file(file_chat(), json{{"cartelle", {{lavoro.string(), {{"sessione", sessione},
                                                                          {"sempre", {"Bash(ls -la)", "Bash(git status)", 3}}}}}}}.dump());
    auto voce = [&] { return interno::voce_cartella_chat(file_chat(), lavoro.string()); };

    ASSERT_TRUE(chat_revoca(guscio.app, chat, lavoro.string(), "Bash(git log)").has_value());
    EXPECT_EQ(voce()["sempre"], json::array({"Bash(ls -la)", "Bash(git status)"}));
    ASSERT_TRUE(chat_revoca(guscio.app, chat, lavoro.string(), "Bash(ls -la)").has_value());
    EXPECT_EQ(voce()["sempre"], json::array({"Bash(git status)"}));
    ASSERT_TRUE(chat_dimentica(guscio.app, chat, lavoro.string()).has_value());
    EXPECT_EQ(voce()["sempre"], json::array());
    EXPECT_EQ(voce()["sessione"], sessione);

    const auto righe = registro();
    EXPECT_NE(righe.find("· Bash · git log · «sì, sempre» revocato · deciso da: il cliente\n"), std::string::npos) << righe;
    EXPECT_NE(righe.find("· Bash · ls -la · «sì, sempre» revocato · deciso da: il cliente\n"), std::string::npos) << righe;
    EXPECT_NE(righe.find("· tutti · tutti i «sì, sempre» · revocati · deciso da: il cliente\n"), std::string::npos) << righe;
}

TEST_F(Comandi, ApriRegistro) {
    std::filesystem::create_directories(lavoro / "registro" / "approvazioni.md");
    EXPECT_EQ(testo_di(chat_apri_registro(lavoro.string())),
              "Il registro è ancora vuoto: si riempie quando Claude chiede un permesso.");
    std::filesystem::remove(lavoro / "registro" / "approvazioni.md");
    prova::scrivi_file(lavoro / "registro" / "approvazioni.md", "");
    prova::scrivi_file(home / "installer-stub.log", "");
    ASSERT_TRUE(chat_apri_registro(lavoro.string()).has_value());
    const auto log = prova::leggi_file(home / "installer-stub.log").value_or("");
    EXPECT_TRUE(log.ends_with(" AVREBBE ESEGUITO: xdg-open '" + (lavoro / "registro" / "approvazioni.md").string() +
                              "' (registro delle approvazioni)\n"))
        << log;
}

TEST_F(Comandi, ConfermaDiUnAzioneFermata) {
    struct Caso {
        const char* nome;
        std::optional<std::string> cosa;
        bool risposta;
        std::string riquadro;
        std::string messaggio;
    };
    const std::string generico = "Claude si è fermato davanti a un'azione che può cambiare qualcosa fuori dalla cartella del sistema o verso l'esterno. Confermi che può farla, una volta?";
    const std::string mille(1000, 'a');
    const std::string trecento(300, 'a');
    const Caso casi[] = {
        {"controls removed", "invia\tla\nmail\x7F a Anna\u0085", true,
         "Claude si è fermato davanti a questa azione: invialamail a Anna. Confermi che può farla, una volta?",
         "Confermo dal PC: puoi fare questa azione, una volta: invialamail a Anna"},
        {"cut to 300 characters", mille, true, "Claude si è fermato davanti a questa azione: " + trecento + ". Confermi che può farla, una volta?",
         "Confermo dal PC: puoi fare questa azione, una volta: " + trecento},
        {"only control characters", "\n\t\r", true, generico, "Confermo dal PC: puoi fare l'azione su cui ti eri fermato, una volta."},
        {"nothing", std::nullopt, true, generico, "Confermo dal PC: puoi fare l'azione su cui ti eri fermato, una volta."},
        {"the customer says no", "invia la mail", false, "Claude si è fermato davanti a questa azione: invia la mail. Confermi che può farla, una volta?", ""},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        prova::GuscioFinto finto;
        finto.dialoghi.risposta = caso.risposta;
        const auto esito = chat_conferma_mac(finto.app, caso.cosa);
        ASSERT_TRUE(esito.has_value());
        EXPECT_EQ(*esito, (json{{"confermato", caso.risposta}, {"messaggio", caso.messaggio}}));
        const auto conferme = finto.dialoghi.conferme();
        ASSERT_EQ(conferme.size(), 1u);
        EXPECT_EQ(conferme[0].titolo, "Confermi l'azione?");
        EXPECT_EQ(conferme[0].testo, caso.riquadro);
        EXPECT_EQ(conferme[0].etichetta_ok, "Conferma");
        EXPECT_EQ(conferme[0].etichetta_annulla, "No");
    }
}

TEST_F(Comandi, StopAcceso) {
    EXPECT_EQ(stop_acceso(), false);
    prova::scrivi_file(home / "dorvanta" / "controllo" / "STOP", "");
    EXPECT_EQ(stop_acceso(), true);
}

TEST_F(Comandi, UnaChatRottaNonVaAvanti) {
    try {
        interno::Blocco stato(*chat.condiviso());
        stato->turno_in_corso = true;
        throw std::runtime_error("a failure while the lock is held");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(chat_occupata(chat));
    EXPECT_EQ(testo_di(chat_invia(guscio.app, chat, lavoro.string(), "ciao")), "chat non disponibile");
    EXPECT_EQ(testo_di(chat_rispondi(guscio.app, chat, "p1", "si")), "chat non disponibile");
    // A new conversation still forgets the folder's session.
    prova::scrivi_file(file_chat(), json{{"cartelle", {{lavoro.string(), {{"sessione", "5eff8b16-4d7e-43f1-b212-10a434a97851"}}}}}}.dump());
    ASSERT_TRUE(chat_nuova(guscio.app, chat, lavoro.string()).has_value());
    EXPECT_FALSE(interno::voce_cartella_chat(file_chat(), lavoro.string()).contains("sessione"));
}

TEST_F(Comandi, ImpostazioniDellApp) {
    struct Caso {
        const char* impostazioni;
        bool modo_auto;
        const char* modello;
    };
    const Caso casi[] = {
        {nullptr, true, "sonnet"},
        {R"({"auto": "no", "modello": "auto"})", true, "sonnet"},
        {R"({"auto": false, "modello": "opus"})", false, "opus"},
        {R"({"auto": true, "modello": "Haiku"})", true, "sonnet"},
        {"[1]", true, "sonnet"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.impostazioni ? caso.impostazioni : "(none)");
        std::filesystem::remove(home / ".velandrino-app.json");
        if (caso.impostazioni) prova::scrivi_file(home / ".velandrino-app.json", caso.impostazioni);
        const auto contesto = interno::prepara_contesto_chat(guscio.app, chat);
        ASSERT_TRUE(contesto.has_value());
        EXPECT_EQ(contesto->configurazione->modo_auto, caso.modo_auto);
        EXPECT_EQ(contesto->configurazione->modello, caso.modello);
        EXPECT_EQ(contesto->configurazione->file_chat, file_chat());
    }
}

TEST_F(Comandi, ChiudereIlTurnoSenzaFiglio) {
    interno::Blocco stato(*chat.condiviso());
    const auto prima = stato->generazione;
    EXPECT_TRUE(interno::chiudi_turno(*stato).eventi.empty());
    EXPECT_EQ(stato->generazione, prima + 1);
}

}  // namespace
}  // namespace vrk::chat
