/*
 * Tests the download of an installer with a real curl against a local server. A download goes to a
 * partial file that takes its final name on success, while the shared state shows the bytes
 * received. The function returns nothing on success and a failure with reason and message
 * otherwise. After most outcomes the tests also check which of the two files remain, and the last
 * one cancels from another thread while curl is still working.
 */
#include "aiuto.hpp"

#include "app/aggiornamento/interno.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace vrk::aggiornamento {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using prova_aggiornamento::ServerProva;

TEST(Scarica, LuogoAnnunciato) {
    struct Caso {
        std::string_view url, luogo;
    };
    // The query is cut before the last slash is looked for: in the second row the slash in v=1/2
    // would otherwise make part of the query count as a folder. A text without slashes comes back
    // whole.
    const Caso casi[] = {
        {"https://a.eu/download/x.exe", "https://a.eu/download/"},
        {"https://a.eu/download/x.exe?v=1/2", "https://a.eu/download/"},
        {"https://a.eu/download/sub/x.exe", "https://a.eu/download/sub/"},
        {"senza-barre", "senza-barre"},
    };
    for (const auto& caso : casi) EXPECT_EQ(luogo_annunciato(caso.url), caso.luogo) << caso.url;
}

TEST(Scarica, Sha256) {
    prova::CartellaTemporanea cartella;
    prova::scrivi_file(cartella / "abc", "abc");
    // The published SHA-256 test value for the text abc.
    EXPECT_EQ(*sha256_del_file((cartella / "abc").string()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    prova::scrivi_file(cartella / "grande", std::string(3 * 1048576 + 7, 'z'));  // more than one block
    EXPECT_EQ(sha256_del_file((cartella / "grande").string())->size(), 64u);
    // A file that cannot be opened gives no digest rather than the digest of empty content.
    EXPECT_FALSE(sha256_del_file((cartella / "manca").string()));
}

class Scaricamento_ : public ::testing::Test {
protected:
    ServerProva server;
    prova::CartellaTemporanea cartella;
    Custodito<StatoAggiornamento> stato;
    std::atomic<bool> annulla{false};
    // Its length equals the default size in scaricamento, so the two must change together.
    const std::string corpo = std::string(5000, 'k');

    Scaricamento scaricamento(std::string_view percorso, std::uint64_t byte = 5000) {
        return {server.base() + std::string(percorso), byte, (cartella / "inst.exe").string(), (cartella / "inst.part").string()};
    }
    // Serves the full body at /download/x.exe besides the route it is given, so a test can
    // download x.exe after setting some other route.
    void rotta(const std::string& percorso, json risposta) { server.rotte({{percorso, std::move(risposta)}, {"/download/x.exe", {{"testo", corpo}}}}); }
    bool resta(std::string_view nome) { return fs::exists(cartella / nome); }
};

TEST_F(Scaricamento_, RiuscitoEConLaQueryIgnorata) {
    rotta("/download/altro.exe", {{"testo", corpo}});
    // No value means success. The slash in the query must not change the folder that the final
    // address is compared with.
    ASSERT_EQ(scarica_installatore(stato, annulla, scaricamento("/download/x.exe?chiave=1/2")).has_value(), false);
    EXPECT_EQ(prova::leggi_file(cartella / "inst.exe"), corpo);
    EXPECT_FALSE(resta("inst.part"));
    // A finished download leaves the phase at Scarico with both counts equal; moving on is left to
    // the caller.
    const auto* fase = std::get_if<fase::Scarico>(&stato.blocca()->fase);
    ASSERT_TRUE(fase);
    EXPECT_EQ(fase->fatti, 5000u);
    EXPECT_EQ(fase->totale, 5000u);
    const auto richieste = server.richieste();
    ASSERT_FALSE(richieste.empty());
    EXPECT_EQ(richieste.back()["agente"], "VelandrinoVRK77/0.5.13 (Linux)");
}

TEST_F(Scaricamento_, IFallimenti) {
    struct Caso {
        std::string nome;
        json rotta;
        std::uint64_t byte;
        std::string motivo, messaggio;
    };
    // A redirect is accepted inside the announced folder and refused outside it, even on the same
    // server. A body of 5001 bytes arrives and fails the size check, while one more than 1 MiB
    // over the expected size is stopped by curl itself with code 63. A wrong size is given the
    // reason sha256, as a wrong digest would be.
    const Caso casi[] = {
        {"nella stessa cartella", {{"rimanda", "/download/altro.exe"}}, 5000, "", ""},
        {"fuori dalla cartella", {{"rimanda", "/fuori/x.exe"}}, 5000, "rete", "arrivato da un altro indirizzo (" },
        {"un byte in più", {{"testo", std::string(5001, 'k')}}, 5000, "sha256", "arrivati 5001 byte, attesi 5000"},
        {"un byte in meno", {{"testo", std::string(4999, 'k')}}, 5000, "sha256", "arrivati 4999 byte, attesi 5000"},
        {"404", {{"stato", 404}}, 5000, "rete", "curl 22"},
        {"troppo grande", {{"testo", std::string(5000 + 1048576 + 1, 'k')}}, 5000, "rete", "curl 63"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        server.rotte({{"/download/sorgente.exe", caso.rotta}, {"/download/altro.exe", {{"testo", corpo}}},
                      {"/fuori/x.exe", {{"testo", corpo}}}});
        const auto esito = scarica_installatore(stato, annulla, scaricamento("/download/sorgente.exe", caso.byte));
        EXPECT_FALSE(resta("inst.part"));
        if (caso.motivo.empty()) {
            EXPECT_FALSE(esito);
            EXPECT_TRUE(resta("inst.exe"));
            continue;
        }
        ASSERT_TRUE(esito);
        EXPECT_EQ(esito->motivo, caso.motivo);
        EXPECT_TRUE(esito->messaggio.starts_with(caso.messaggio)) << esito->messaggio;
        // The folder is shared by all the cases and the first one leaves a finished installer
        // there, so the second also shows that a failed download does not leave an earlier file in
        // place.
        EXPECT_FALSE(resta("inst.exe"));
    }
}

TEST_F(Scaricamento_, NessunServerOUnFileParzialeCheNonSiScrive) {
    auto s = scaricamento("/download/x.exe");
    // Nothing is expected to listen on this port, so curl fails to connect.
    s.url = "http://127.0.0.1:9/download/x.exe";
    auto esito = scarica_installatore(stato, annulla, s);
    ASSERT_TRUE(esito);
    EXPECT_EQ(esito->motivo, "rete");
    EXPECT_EQ(esito->messaggio, "curl 7");

    // A folder where the partial file goes: curl cannot write, which is a matter of space.
    fs::create_directories(cartella / "inst.part" / "dentro");
    rotta("/download/y.exe", {{"testo", corpo}});
    esito = scarica_installatore(stato, annulla, scaricamento("/download/x.exe"));
    ASSERT_TRUE(esito);
    EXPECT_EQ(esito->motivo, "spazio");
    EXPECT_EQ(esito->messaggio, "curl 23");
}

TEST_F(Scaricamento_, AnnullatoMentreScarica) {
    // curl writes its file in blocks of a few KiB: the body is large enough to show progress soon.
    rotta("/download/lento.exe", {{"testo", std::string(60000, 'k')}, {"lento", 2000}});
    std::optional<Fallimento> esito;
    // The download blocks its thread, so it runs apart while this one watches the state. The
    // result is read after the join, when the worker can no longer write it.
    std::thread lavoro([&] { esito = scarica_installatore(stato, annulla, scaricamento("/download/lento.exe", 60000)); });
    // Progress shows before the end.
    const auto inizio = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - inizio < 10s) {
        const auto* f = std::get_if<fase::Scarico>(&stato.blocca()->fase);
        if (f && f->fatti > 0) break;
        std::this_thread::sleep_for(20ms);
    }
    const auto* f = std::get_if<fase::Scarico>(&stato.blocca()->fase);
    // A count below the total shows that the download was still running when it was cancelled;
    // otherwise the test would prove nothing.
    ASSERT_TRUE(f && f->fatti > 0 && f->fatti < 60000);
    const auto premuto = std::chrono::steady_clock::now();
    annulla = true;
    lavoro.join();
    // Cancelling must stop a running curl promptly, not wait for the slow body to end.
    EXPECT_LT(std::chrono::steady_clock::now() - premuto, 1500ms);
    ASSERT_TRUE(esito);
    EXPECT_EQ(esito->motivo, "annullato");
    EXPECT_EQ(esito->messaggio, "scaricamento annullato");
    EXPECT_FALSE(resta("inst.part"));
    EXPECT_FALSE(resta("inst.exe"));
}

}  // namespace
}  // namespace vrk::aggiornamento
