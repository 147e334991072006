#include "app/chat/regole/regole.hpp"
#include "app/diagnosi/diagnosi.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vrk::diagnosi {
namespace {

namespace fs = std::filesystem;

class Errori : public ::testing::Test, protected prova::CasaProva {
protected:
    fs::path app() { return casa / ".velandrino-supporto" / "ultimo-errore.json"; }
    fs::path ascolto() { return casa / "dorvanta" / "ascolto" / "ultimo-errore.json"; }
    void scrivi(const fs::path& file, std::string_view testo, std::chrono::seconds eta = std::chrono::seconds(3600)) {
        prova::scrivi_file(file, testo);
        fs::last_write_time(file, fs::file_time_type::clock::now() - eta);
    }
};

TEST_F(Errori, Codici) {
    struct Caso {
        json valore;
        std::optional<std::string> codice;
    };
    const Caso casi[] = {
        {"Claude non risponde!", "Claudenonrisponde"},
        {"abcdefghijklmnopqrstuvwxyz1234", "abcdefghijklmnopqrstuvwx"},
        {"  !?.,  ", std::nullopt},
        {"rete-lenta_2", "rete-lenta_2"},
        {"città", "citt"},
        {42, std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.valore.dump());
        EXPECT_EQ(pulisci_codice(&caso.valore), caso.codice);
    }
    EXPECT_EQ(pulisci_codice(nullptr), std::nullopt);
}

TEST_F(Errori, DueFontiRecentiInOrdine) {
    // The file as the chat writes it.
    chat::regole::salva_ultimo_errore(casa.testo(), "chat", "Claude non risponde!", "testo che non esce mai");
    fs::last_write_time(app(), fs::file_time_type::clock::now() - std::chrono::hours(1));
    scrivi(ascolto(), R"({"categoria":"rete","messaggio":"segreto"})");
    const auto r = *errori_recenti();
    EXPECT_EQ(r, json::parse(R"({"quanti":2,"voci":[{"dove":"chat","motivo":"Claudenonrisponde"},{"dove":"telegram","motivo":"rete"}]})"));
}

TEST_F(Errori, PredefinitiVecchiEGuasti) {
    struct Caso {
        std::string nome;
        std::string app, ascolto;
        std::chrono::seconds eta_app, eta_ascolto;
        json voci;
    };
    using std::chrono::seconds;
    const Caso casi[] = {
        {"una lista e niente categoria", "[1,2]", R"({"dove":"x"})", seconds(60), seconds(60),
         json::parse(R"([{"dove":"app","motivo":"errore"},{"dove":"telegram","motivo":"altro"}])")},
        {"quattro giorni fa", R"({"dove":"chat"})", R"({"categoria":"rete"})", seconds(4 * 86400), seconds(259200),
         json::array()},
        {"nel futuro", R"({"dove":"chat","motivo":"  "})", "{rotto", seconds(-3600), seconds(60),
         json::parse(R"([{"dove":"chat","motivo":"errore"}])")},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        scrivi(app(), caso.app, caso.eta_app);
        scrivi(ascolto(), caso.ascolto, caso.eta_ascolto);
        const auto r = *errori_recenti();
        EXPECT_EQ(r["voci"], caso.voci);
        EXPECT_EQ(r["quanti"], caso.voci.size());
    }
    fs::remove_all(casa / "dorvanta");
    fs::remove_all(casa / ".velandrino-supporto");
    EXPECT_EQ(*errori_recenti(), json::parse(R"({"quanti":0,"voci":[]})"));
}

}  // namespace
}  // namespace vrk::diagnosi
