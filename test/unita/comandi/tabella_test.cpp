#include "app/comandi/tabella.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace vrk::comandi {
namespace {

// The folder picker waits for the customer, and the UI thread never waits: it runs as a task,
// and so does every command that hands something to the system's opener.
TEST(Tabella, CentoventisetteComandiDiCuiSediciPerSync) {
    EXPECT_EQ(comandi.size(), 127u);
    std::set<std::string_view> sync;
    for (const auto& c : comandi)
        if (c.modo == Modo::Sync) sync.insert(c.nome);
    const std::set<std::string_view> attesi = {
        "app_leggi",           "app_salva",       "lingua_salva",          "chat_rispondi",
        "chat_ferma",          "stop_acceso",     "accesso_avvia",         "accesso_codice",
        "accesso_annulla",     "stop_stato",      "collegamento_annulla",  "outlook_annulla",
        "aggiornamento_annulla", "aggiornamento_rimanda", "aggiornamento_visto", "errori_recenti",
    };
    EXPECT_EQ(sync, attesi);
}

TEST(Tabella, LunghezzeDeiNomi) {
    EXPECT_EQ(nome_minimo, 6u);
    EXPECT_EQ(nome_massimo, 25u);
    // The three shortest lengths hold one command each.
    const std::pair<std::size_t, std::string_view> soli[] = {{6, "impara"}, {7, "collega"}, {8, "ambiente"}};
    for (const auto& [lunghezza, nome] : soli) {
        SCOPED_TRACE(nome);
        EXPECT_EQ(std::ranges::count_if(comandi, [&](const Comando& c) { return c.nome.size() == lunghezza; }), 1);
        ASSERT_NE(trova(nome), nullptr);
    }
}

TEST(Trova, OgniNomeTrovaLaSuaRiga) {
    for (const auto& c : comandi) {
        SCOPED_TRACE(c.nome);
        // A copy, so that the match is by content and not by the table's own pointer.
        const std::string nome(c.nome);
        EXPECT_EQ(trova(nome), &c);
    }
}

TEST(Trova, SoloIlNomeEsattoEIntero) {
    const std::string casi[] = {
        "Chat_invia",                  // a capital first letter
        "chat_invia ",                 // a trailing blank
        " chat_invia",                 // a leading blank
        "chat_invi",                   // without its last letter
        "chat_inviaa",                 // one letter more
        "CHAT_INVIA",
        std::string("chat_invia\0", 11),  // a NUL byte after the name
        "",
        "abcde",                       // 5 bytes: shorter than every name
        "risposte_facili_documentiX",  // 26 bytes: longer than every name
        "chat-invia",
        "chat_inviá",
    };
    for (const auto& nome : casi) {
        SCOPED_TRACE(nome);
        EXPECT_EQ(trova(nome), nullptr);
    }
}

}  // namespace
}  // namespace vrk::comandi
