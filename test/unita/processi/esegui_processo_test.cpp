#include "app/comune/processo.hpp"
#include "piattaforma/testo.hpp"
#include "unita/processi/aiuti.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <thread>

namespace vrk {
namespace {

using namespace prova;
using namespace std::chrono_literals;

TEST(EseguiProcesso, TestiDecodificatiENonTagliati) {
    auto r = comune::esegui_processo(comando_figlio({"invalido", "errori", " e\n"}), std::nullopt, 10);
    ASSERT_TRUE(r) << r.error().messaggio;
    EXPECT_EQ(r->codice, 0u);
    EXPECT_EQ(r->uscita, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
    EXPECT_EQ(r->errori, " e\n");
}

TEST(EseguiProcesso, ErroriConIlLoroTipo) {
    auto assente = comune::esegui_processo({.programma = "/non/esiste"}, std::nullopt, 10);
    ASSERT_FALSE(assente);
    EXPECT_EQ(assente.error().tipo, TipoErrore::Avvio);
    EXPECT_TRUE(assente.error().messaggio.starts_with("Il programma non parte: ")) << assente.error().messaggio;

    Cronometro cronometro;
    auto lento = comune::esegui_processo(comando_figlio({"dormi", "30"}), std::nullopt, 1);
    ASSERT_FALSE(lento);
    EXPECT_EQ(lento.error().tipo, TipoErrore::TempoScaduto);
    EXPECT_EQ(lento.error().messaggio, "Il programma non ha finito in tempo: riprova tra poco.");
    EXPECT_GT(cronometro.secondi(), 1.0);
    EXPECT_LT(cronometro.secondi(), 1.6);
}

TEST(EseguiProcesso, IngressoConsegnato) {
    auto r = comune::esegui_processo(comando_figlio({"eco"}), "dati\n", 10);
    ASSERT_TRUE(r) << r.error().messaggio;
    EXPECT_EQ(r->uscita, "dati\n");
}

TEST(LeggiJsonUscita, Regole) {
    struct Caso {
        const char* nome;
        std::string_view uscita;
        std::optional<json> atteso;
    };
    const Caso casi[] = {
        {"un solo oggetto", R"({"ok":true})", json{{"ok", true}}},
        {"solo un numero", "2", std::nullopt},
        {"righe di avanzamento e oggetto su piu righe", "passo 1\npasso 2\n{\n  \"ok\": 1,\n  \"n\": [1]\n}\n",
         json{{"ok", 1}, {"n", {1}}}},
        {"oggetto su una riga poi testo", "{\"a\":1}\nfatto\naltro testo\n", json{{"a", 1}}},
        {"spazi attorno e ritorno carrello", "inizio\n  {\"a\":2}  \r\nfine", json{{"a", 2}}},
        {"due oggetti, vince il piu basso", "{\"a\":1}\ntesto\n{\"a\":2}\ntesto\n", json{{"a", 2}}},
        {"nessuna graffa", "solo testo\nancora\n", std::nullopt},
        {"un elenco non basta", "[1,2]", std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(comune::leggi_json_uscita(caso.uscita), caso.atteso);
    }
}

// A pipe whose writing end the test fills and closes before the reader starts.
Fd tubo_con(std::string_view contenuto) {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    std::thread scrittore([fd = fds[1], dati = std::string(contenuto)] {
        EXPECT_EQ(::write(fd, dati.data(), dati.size()), static_cast<ssize_t>(dati.size()));
        ::close(fd);
    });
    scrittore.detach();
    return Fd(fds[0]);
}

std::vector<std::string> tutte_le_righe(comune::Ricevente<std::string>& ricevente) {
    std::vector<std::string> righe;
    while (auto riga = ricevente.ricevi()) righe.push_back(std::move(*riga));
    return righe;
}

TEST(PompaRighe, Canale) {
    struct Caso {
        const char* nome;
        std::string contenuto;
        std::vector<std::string> righe;
    };
    const Caso casi[] = {
        {"due righe", "uno\r\ndue\n", {"uno", "due"}},
        {"ultima senza a capo", "uno\ndue", {"uno", "due"}},
        {"riga vuota in mezzo", "uno\n\ntre\n", {"uno", "", "tre"}},
        {"riga non UTF-8 chiude", "uno\nd\xff" "e\ntre\n", {"uno"}},
        {"riga oltre il buffer", std::string(20000, 'x') + "\n", {std::string(20000, 'x')}},
        {"niente", "", {}},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        auto [mittente, ricevente] = comune::crea_canale<std::string>();
        std::thread pompa(comune::pompa_righe_canale, tubo_con(caso.contenuto), std::move(mittente));
        EXPECT_EQ(tutte_le_righe(ricevente), caso.righe);
        pompa.join();
    }
}

TEST(PompaRighe, ElencoCondiviso) {
    auto elenco = std::make_shared<comune::ElencoRighe>();
    auto [mittente, ricevente] = comune::crea_canale<std::string>();
    std::thread pompa(comune::pompa_righe_elenco, tubo_con("prima\nseconda\nterza\n"), std::move(mittente), elenco);
    EXPECT_EQ(tutte_le_righe(ricevente), std::vector<std::string>{"prima"});
    pompa.join();
    std::lock_guard blocco(elenco->mutex);
    EXPECT_EQ(elenco->righe, (std::vector<std::string>{"prima", "seconda", "terza"}));
}

TEST(PompaRighe, SenzaRiceventeSiFerma) {
    auto [mittente, ricevente] = comune::crea_canale<std::string>();
    { auto via = std::move(ricevente); }
    // A pipe that never ends: the pump must stop at its first line because nobody listens.
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    Fd scrittura(fds[1]);
    ASSERT_EQ(::write(scrittura.get(), "riga\n", 5), 5);
    std::thread pompa(comune::pompa_righe_canale, Fd(fds[0]), std::move(mittente));
    pompa.join();
}

TEST(Testo, SostituisciCarattere) {
    EXPECT_EQ(comune::sostituisci_carattere("a\r\nb\r\n", U'\r', ""), "a\nb\n");
    EXPECT_EQ(comune::sostituisci_carattere("città è", U'è', "e'"), "città e'");
    EXPECT_EQ(comune::sostituisci_carattere("x\xffy", U'y', "z"), "x\xffz");
}

TEST(SeguiUrl, ArgomentiEControllo) {
    const std::vector<std::string> coda = {"-s", "-L", "--max-time", "30", "--noproxy", "*", "--proto", "=http,https",
                                           "--proto-redir", "=http,https", "-o"};
    auto w = comune::windows::comando_segui_url("C:\\Windows\\", "https://x.test/a");
    EXPECT_EQ(w.programma, "C:\\Windows\\System32\\curl.exe");
    auto attesi_w = coda;
    attesi_w.insert(attesi_w.end(), {"NUL", "https://x.test/a"});
    EXPECT_EQ(w.argomenti, attesi_w);
    auto p = comune::posix::comando_segui_url("http://127.0.0.1:9/");
    auto attesi_p = coda;
    attesi_p.insert(attesi_p.end(), {"/dev/null", "http://127.0.0.1:9/"});
    EXPECT_EQ(p.argomenti, attesi_p);

    for (const char* rifiutato : {"file:///etc/passwd", "ftp://x.test/", "HTTPS://x.test", "-K/etc/x", ""}) {
        SCOPED_TRACE(rifiutato);
        auto r = comune::segui_url_con_curl(rifiutato);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().tipo, TipoErrore::Argomenti);
    }
}

TEST(SeguiUrl, EseguiCurlDelPath) {
    CartellaTemporanea cartella;
    metti_finto(cartella / "bin", "registra.sh", "curl");
    VariabileTemporanea path("PATH", (cartella / "bin").string() + ":/usr/bin:/bin");
    VariabileTemporanea registro("FINTO_REGISTRO", (cartella / "registro").string());
    ASSERT_TRUE(comune::segui_url_con_curl("https://accesso.test/auth?x=1"));
    const auto righe = leggi_file(cartella / "registro").value_or("");
    EXPECT_NE(righe.find("nome=curl\n"), std::string::npos);
    EXPECT_NE(righe.find("\narg=/dev/null\narg=https://accesso.test/auth?x=1\nenv="), std::string::npos) << righe;
}

}  // namespace
}  // namespace vrk
