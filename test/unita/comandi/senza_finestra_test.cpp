#include "app/comandi/gestori.hpp"
#include "app/comandi/senza_finestra.hpp"
#include "app/comune/conferma.hpp"
#include "piattaforma/lingua.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <future>
#include <sstream>
#include <string>
#include <vector>

namespace vrk::comandi::senza_finestra {
namespace {

using prova::CartellaTemporanea;
using prova::VariabileTemporanea;

TEST(LeggiOpzioni, Valide) {
    const std::vector<std::string_view> riga = {"--attendi", "chat-evento:fine", "--secondi", "5", "chat_invia",
                                                R"({"cartella":"/c"})"};
    const auto opzioni = leggi_opzioni(riga);
    ASSERT_TRUE(opzioni.has_value()) << opzioni.error().messaggio;
    EXPECT_EQ(opzioni->nome, "chat_invia");
    EXPECT_EQ(std::get<json>(opzioni->corpo), (json{{"cartella", "/c"}}));
    ASSERT_TRUE(opzioni->attesa.has_value());
    EXPECT_EQ(opzioni->attesa->evento, "chat-evento");
    EXPECT_EQ(opzioni->attesa->tipo, "fine");
    EXPECT_EQ(opzioni->limite, std::chrono::seconds(5));
    EXPECT_EQ(opzioni->attesa->volte, 1u);

    const std::vector<std::string_view> due = {"--volte", "2", "--attendi", "chat-evento:fine", "chat_invia"};
    EXPECT_EQ(leggi_opzioni(due)->attesa->volte, 2u);

    const std::vector<std::string_view> byte = {"chat_invia", "--byte", "ciao", "--attendi", "menu-ricomincia"};
    const auto con_byte = leggi_opzioni(byte);
    ASSERT_TRUE(con_byte.has_value()) << con_byte.error().messaggio;
    EXPECT_EQ(std::get<guscio::Byte>(con_byte->corpo).dati, "ciao");
    EXPECT_EQ(con_byte->attesa->evento, "menu-ricomincia");
    EXPECT_FALSE(con_byte->attesa->tipo.has_value());

    const std::vector<std::string_view> solo_nome = {"stop_stato"};
    EXPECT_EQ(std::get<json>(leggi_opzioni(solo_nome)->corpo), json::object());
}

TEST(LeggiOpzioni, ErroriDUso) {
    const std::vector<std::vector<std::string_view>> casi = {
        {},
        {"chat_invia", "{"},
        {"chat_invia", "{}", "altro"},
        {"--secondi", "0", "chat_invia"},
        {"--secondi", "due", "chat_invia"},
        {"--secondi", "5s", "chat_invia"},
        {"chat_invia", "--attendi"},
        {"--attendi", ":fine", "chat_invia"},
        {"--boh", "chat_invia"},
        {"--volte", "2", "chat_invia"},
        {"--volte", "0", "--attendi", "chat-evento", "chat_invia"},
    };
    for (const auto& riga : casi) {
        SCOPED_TRACE(riga.empty() ? "(nulla)" : std::string(riga[0]) + " …");
        EXPECT_FALSE(leggi_opzioni(riga).has_value());
    }
    // A body that is not JSON is named by where it breaks: it may hold a pasted key.
    const std::vector<std::string_view> rotta{"collega", R"({"azione":"telegram-chiave","segreto":"123456789:AAH_segreto"})" "x"};
    const auto non_json = leggi_opzioni(rotta);
    ASSERT_FALSE(non_json.has_value());
    EXPECT_EQ(non_json.error().messaggio, "the arguments are not JSON: the text of 63 bytes breaks at byte 63");
    // A body nested a hundred thousand levels deep is refused in words, before any copy of it.
    const std::string profondo = std::string(100000, '[') + std::string(100000, ']');
    const std::vector<std::string_view> annidata{"chat_invia", profondo};
    const auto rifiuto = leggi_opzioni(annidata);
    ASSERT_FALSE(rifiuto.has_value());
    EXPECT_EQ(rifiuto.error().messaggio, "the arguments are nested deeper than 256 levels");
}

// Bodies of a pretend chat: the turn asks a question and ends only after the answer came.
std::promise<std::string>* risposta_data = nullptr;

Esito<json> invia_che_chiede(guscio::Applicazione& app, chat::Chat&, std::string, std::string) {
    app.eventi.emetti("chat-evento", {{"tipo", "testo"}, {"delta", "Guardo"}});
    app.eventi.emetti("chat-evento", {{"tipo", "permesso"}, {"id", "p1"}});
    auto futuro = risposta_data->get_future();
    if (futuro.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
        return errore(TipoErrore::TempoScaduto, "nessuna risposta");
    const std::string scelta = futuro.get();
    app.eventi.emetti("chat-evento", {{"tipo", "fine"}, {"ok", true}});
    return json{{"scelta", scelta}};
}
Esito<void> rispondi(chat::Chat&, std::string id, std::string scelta) {
    if (id != "p1") return errore(TipoErrore::Argomenti, "Risposta sconosciuta.");
    risposta_data->set_value(scelta);
    return {};
}
Esito<json> invia_senza_fine(guscio::Applicazione& app, chat::Chat&, std::string, std::string) {
    // Bytes that are not UTF-8, as a child's output may hold them: written replaced, never fatal.
    app.eventi.emetti("chat-evento", {{"tipo", "testo"}, {"delta", "ci\xFF" "ao"}});
    return json(true);
}
Esito<bool> spegni(guscio::Applicazione& app) {
    return comune::chiedi_conferma(app, "Spengo il Velandrino?", "I servizi si fermano.", "Spegni", "Lascia acceso");
}
Esito<void> ricomincia(guscio::Applicazione& app) {
    app.eventi.emetti("menu-ricomincia", nullptr);
    return {};
}

class SessioneSenzaFinestra : public ::testing::Test {
protected:
    SessioneSenzaFinestra() : m_righe(gestori().begin(), gestori().end()) {}

    void sostituisci(const Gestore& gestore) {
        for (auto& riga : m_righe)
            if (riga.nome == gestore.nome) riga = gestore;
    }

    // Runs the command line with `ingresso` as its standard input; the exit status.
    int esegui(std::vector<std::string_view> riga, const std::string& ingresso = "") {
        auto opzioni = leggi_opzioni(riga);
        if (!opzioni) ADD_FAILURE() << opzioni.error().messaggio;
        int tubo[2];
        if (::pipe(tubo) != 0) std::abort();
        if (::write(tubo[1], ingresso.data(), ingresso.size()) != static_cast<ssize_t>(ingresso.size())) std::abort();
        ::close(tubo[1]);
        Sessione sessione(uscita, diagnostica, m_righe);
        const int stato = sessione.esegui(std::move(*opzioni), tubo[0]);
        ::close(tubo[0]);
        return stato;
    }

    std::vector<json> righe() const {
        std::vector<json> lette;
        std::istringstream testo(uscita.str());
        for (std::string riga; std::getline(testo, riga);) {
            auto valore = analizza_json(riga);
            EXPECT_TRUE(valore.has_value()) << riga;
            if (valore) lette.push_back(std::move(*valore));
        }
        return lette;
    }
    bool c_e(const json& riga) const {
        const auto tutte = righe();
        return std::ranges::find(tutte, riga) != tutte.end();
    }

    CartellaTemporanea home;
    VariabileTemporanea h{"HOME", home.testo()};
    VariabileTemporanea secco{"VRK_INSTALLER_DRY_RUN", "1"};
    VariabileTemporanea lingua{"VRK_LINGUA", std::nullopt};
    VariabileTemporanea automatico{"VRK_AUTO", std::nullopt};
    std::ostringstream uscita;
    std::ostringstream diagnostica;

private:
    std::vector<Gestore> m_righe;
};

TEST_F(SessioneSenzaFinestra, RispondeAUnaDomandaMentreIlTurnoCorre) {
    std::promise<std::string> promessa;
    risposta_data = &promessa;
    sostituisci({"chat_invia", lega<&invia_che_chiede>});
    sostituisci({"chat_rispondi", lega<&rispondi>});

    const int stato = esegui({"--attendi", "chat-evento:fine", "--secondi", "10", "chat_invia",
                              R"({"cartella":"/home/anna/sistema","messaggio":"ciao"})"},
                             "ciao\n"
                             R"({"comando":"chat_rispondi","argomenti":{"id":"p1","scelta":"sempre"}})" "\n"
                             R"({"comando":"chat_rispondi","argomenti":{"id":"p9","scelta":"si"}})" "\n"
                             R"({"comando":"chat_rispondo"})" "\n");
    risposta_data = nullptr;

    EXPECT_EQ(stato, Uscita::Riuscito) << uscita.str() << diagnostica.str();
    EXPECT_TRUE(c_e({{"comando", "chat_rispondi"}, {"ok", nullptr}})) << uscita.str();
    EXPECT_TRUE(c_e({{"comando", "chat_rispondi"}, {"errore", "Risposta sconosciuta."}})) << uscita.str();
    EXPECT_TRUE(c_e({{"comando", "chat_rispondo"}, {"errore", "Command chat_rispondo not found"}})) << uscita.str();
    EXPECT_TRUE(c_e({{"evento", "chat-evento"}, {"dati", {{"tipo", "permesso"}, {"id", "p1"}}}})) << uscita.str();
    EXPECT_TRUE(c_e({{"evento", "chat-evento"}, {"dati", {{"tipo", "fine"}, {"ok", true}}}})) << uscita.str();
    EXPECT_TRUE(c_e({{"ok", {{"scelta", "sempre"}}}})) << uscita.str();
    EXPECT_NE(diagnostica.str().find("ciao"), std::string::npos) << "the line that is not a call is noted";
}

TEST_F(SessioneSenzaFinestra, EventoCheNonArrivaInTempo) {
    sostituisci({"chat_invia", lega<&invia_senza_fine>});
    // An event of another kind does not end the wait.
    EXPECT_EQ(esegui({"--attendi", "chat-evento:fine", "--secondi", "1", "chat_invia", R"({"cartella":"/c","messaggio":"m"})"}),
              Uscita::NonRiuscito);
    EXPECT_TRUE(c_e({{"ok", true}}));
    EXPECT_TRUE(c_e({{"evento", "chat-evento"}, {"dati", {{"tipo", "testo"}, {"delta", "ci\uFFFD" "ao"}}}})) << uscita.str();
    EXPECT_NE(diagnostica.str().find("chat-evento:fine"), std::string::npos) << diagnostica.str();
}

TEST_F(SessioneSenzaFinestra, EventoSenzaTipo) {
    sostituisci({"cartelle_stato", lega<&ricomincia>});
    EXPECT_EQ(esegui({"--attendi", "menu-ricomincia", "--secondi", "5", "cartelle_stato"}), Uscita::Riuscito);
    EXPECT_TRUE(c_e({{"evento", "menu-ricomincia"}, {"dati", nullptr}}));
}

TEST_F(SessioneSenzaFinestra, UnRifiutoNonAspettaLEvento) {
    const auto inizio = std::chrono::steady_clock::now();
    EXPECT_EQ(esegui({"--attendi", "chat-evento:fine", "--secondi", "30", "chat_invia", R"({"messaggio":"m"})"}),
              Uscita::Rifiutato);
    EXPECT_LT(std::chrono::steady_clock::now() - inizio, std::chrono::seconds(5));
    EXPECT_TRUE(c_e({{"errore", "command chat_invia missing required key cartella"}}));
}

TEST_F(SessioneSenzaFinestra, LaConfermaSenzaFinestra) {
    sostituisci({"velandrino_spegni", lega<&spegni>});
    EXPECT_EQ(esegui({"velandrino_spegni"}), Uscita::Riuscito);
    EXPECT_TRUE(c_e({{"ok", false}})) << "declined when VRK_AUTO does not answer";
    EXPECT_NE(diagnostica.str().find("Spengo il Velandrino?"), std::string::npos);

    VariabileTemporanea si("VRK_AUTO", "conferma-si");
    uscita.str("");
    EXPECT_EQ(esegui({"velandrino_spegni"}), Uscita::Riuscito);
    EXPECT_TRUE(c_e({{"ok", true}}));
}

TEST_F(SessioneSenzaFinestra, LinguaDelModoASecco) {
    VariabileTemporanea inglese("VRK_LINGUA", " en ");
    sostituisci({"stop_stato", non_disponibile});
    EXPECT_EQ(esegui({"stop_stato"}), Uscita::Rifiutato);
    imposta_inglese(false);
    EXPECT_TRUE(c_e({{"errore", "This function isn’t available yet."}})) << uscita.str();
}

}  // namespace
}  // namespace vrk::comandi::senza_finestra
