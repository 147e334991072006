#include "app/comune/fidata.hpp"
#include "app/comune/json_scorri.hpp"
#include "piattaforma/json.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vrk::comune {
namespace {

using enum LetturaFidata;

// A folder name with a two-byte and a four-byte character, so that escaped spellings of it differ.
constexpr std::string_view chiave = "/casa/Mário/📁";

std::string con_chiave(std::string testo) {
    for (auto i = testo.find("KEY"); i != std::string::npos; i = testo.find("KEY", i + chiave.size()))
        testo.replace(i, 3, chiave);
    return testo;
}

std::string annidato(int livelli) {
    const auto n = static_cast<std::size_t>(livelli);
    return std::string(n, '[') + std::string(n, ']');
}

// Each text is judged by the whole parse (which must give `atteso`) and by the scan, which must
// give the same answer when the text is valid JSON, and must step aside (nothing) otherwise.
TEST(LetturaFidata, LaScansioneRispondeComeIlParserIntero) {
    struct Caso {
        std::string_view nome;
        std::string testo;
        LetturaFidata atteso;
        bool la_scansione_risponde = true;
    };
    const std::string segnata = R"({"projects":{"KEY":{"hasTrustDialogAccepted":true}}})";
    const Caso casi[] = {
        {"segnata", segnata, Fidata},
        {"segnata con spazi e altro",
         " \r\n\t{ \"x\" : [1, -0, 1.5e-3, 2E+2, 12345678901234567890123, true, false, null, {}, []] ,"
         " \"projects\" : { \"/a\" : { } , \"KEY\" : { \"hasTrustDialogAccepted\" : true } } }\n",
         Fidata},
        {"non segnata", R"({"projects":{"KEY":{"hasTrustDialogAccepted":false}}})", DaSegnare},
        {"segno non booleano", R"({"projects":{"KEY":{"hasTrustDialogAccepted":1}}})", DaSegnare},
        {"senza projects", R"({"mcpServers":{}})", DaSegnare},
        {"projects null", R"({"projects":null})", DaSegnare},
        {"voce null", R"({"projects":{"KEY":null}})", DaSegnare},
        {"projects lista", R"({"projects":[1]})", ProgettiNonOggetto},
        {"projects testo", R"({"projects":"KEY"})", ProgettiNonOggetto},
        {"voce testo", R"({"projects":{"KEY":"sì"}})", VoceNonOggetto},
        {"voce lista", R"({"projects":{"KEY":[{"hasTrustDialogAccepted":true}]}})", VoceNonOggetto},

        // The folder's name where it is not the folder's entry.
        {"projects annidato", R"({"a":{"projects":{"KEY":{"hasTrustDialogAccepted":true}}},"projects":{}})",
         DaSegnare},
        {"dentro una stringa", R"({"projects":{"/a":{"n":"\"KEY\":{\"hasTrustDialogAccepted\":true}"}}})",
         DaSegnare},
        {"dentro un'altra voce", R"({"projects":{"/a":{"KEY":{"hasTrustDialogAccepted":true}}}})", DaSegnare},
        {"in cima", R"({"KEY":{"hasTrustDialogAccepted":true},"projects":{}})", DaSegnare},
        {"come valore", R"({"projects":{"/a":"KEY","KEY/":{"hasTrustDialogAccepted":true}}})", DaSegnare},
        {"segno annidato", R"({"projects":{"KEY":{"a":{"hasTrustDialogAccepted":true}}}})", DaSegnare},

        // Keys spelled with escapes are the same keys.
        {"chiave con escape",
         R"({"proj\u0065cts":{"\/casa\/M\u00e1rio\/\ud83d\udcc1":{"hasTrustDialogAccepted":true}}})", Fidata},
        {"escape maiuscoli",
         R"({"projects":{"/casa/M\u00E1rio/\uD83D\uDCC1":{"has\u0054rustDialogAccepted":true}}})", Fidata},
        {"escape che cambia la chiave",
         R"({"projects":{"\/casa\/Mario\/\ud83d\udcc1":{"hasTrustDialogAccepted":true}}})", DaSegnare},
        {"ogni escape altrove",
         R"({"a":"\"\\\/\b\f\n\r\t\u0000\u00ff\u20ac\ud800\udc00\udbff\udfff","projects":{"KEY":{"hasTrustDialogAccepted":true}}})",
         Fidata},

        // Of keys given twice the last counts, whole.
        {"voce doppia, ultima falsa", R"({"projects":{"KEY":{"hasTrustDialogAccepted":true},"KEY":{}}})",
         DaSegnare},
        {"voce doppia, ultima vera", R"({"projects":{"KEY":{},"KEY":{"hasTrustDialogAccepted":true}}})",
         Fidata},
        {"voce doppia per escape",
         R"({"projects":{"KEY":{"hasTrustDialogAccepted":true},"\/casa\/M\u00e1rio\/\ud83d\udcc1":7}})",
         VoceNonOggetto},
        {"projects doppio, ultimo vuoto",
         R"({"projects":{"KEY":{"hasTrustDialogAccepted":true}},"projects":{}})", DaSegnare},
        {"projects doppio, ultimo segnato",
         R"({"projects":{},"projects":{"KEY":{"hasTrustDialogAccepted":true}}})", Fidata},
        {"projects doppio, ultimo lista",
         R"({"projects":{"KEY":{"hasTrustDialogAccepted":true}},"projects":[]})", ProgettiNonOggetto},
        {"segno doppio",
         R"({"projects":{"KEY":{"hasTrustDialogAccepted":true,"hasTrustDialogAccepted":false}}})", DaSegnare},

        {"BOM", "\xEF\xBB\xBF" + segnata, Fidata},
        {"mezzo BOM", "\xEF\xBB" + segnata, NonValido, false},
        {"BOM dopo gli spazi", " \xEF\xBB\xBF" + segnata, NonValido, false},

        // Malformed anywhere, even far from the entry: the parser refuses the whole file.
        {"vuoto", "", NonValido, false},
        {"lista in cima", "[" + segnata + "]", NonValido, false},
        {"testo dopo", segnata + "x", NonValido, false},
        {"graffa in più", segnata + "}", NonValido, false},
        {"graffa mancante", segnata.substr(0, segnata.size() - 1), NonValido, false},
        {"parentesi scambiate", R"({"a":[1},"projects":{"KEY":{"hasTrustDialogAccepted":true}}})", NonValido,
         false},
        {"virgola finale", R"({"projects":{"KEY":{"hasTrustDialogAccepted":true}},})", NonValido, false},
        {"due punti mancanti", R"({"a" 1,"projects":{"KEY":{"hasTrustDialogAccepted":true}}})", NonValido,
         false},
        {"chiave non stringa", R"({a:1,"projects":{"KEY":{"hasTrustDialogAccepted":true}}})", NonValido,
         false},
        {"carattere di controllo", "{\"a\":\"x\ty\"," + segnata.substr(1), NonValido, false},
        {"escape sconosciuto", R"({"a":"\x","projects":{"KEY":{"hasTrustDialogAccepted":true}}})", NonValido,
         false},
        {"escape corto", R"({"a":"\u12","projects":{"KEY":{"hasTrustDialogAccepted":true}}})", NonValido,
         false},
        {"surrogato basso da solo", R"({"a":"\udc00","projects":{"KEY":{"hasTrustDialogAccepted":true}}})",
         NonValido, false},
        {"surrogato alto da solo", R"({"a":"\ud800x","projects":{"KEY":{"hasTrustDialogAccepted":true}}})",
         NonValido, false},
        {"surrogato alto e non basso",
         R"({"a":"\ud800\u0041","projects":{"KEY":{"hasTrustDialogAccepted":true}}})", NonValido, false},
        {"UTF-8 rotto", "{\"a\":\"\xC3\x28\"," + segnata.substr(1), NonValido, false},
        {"UTF-8 troppo lungo", "{\"a\":\"\xC0\xAF\"," + segnata.substr(1), NonValido, false},
        {"surrogato in UTF-8", "{\"a\":\"\xED\xA0\x80\"," + segnata.substr(1), NonValido, false},
        {"oltre U+10FFFF", "{\"a\":\"\xF4\x90\x80\x80\"," + segnata.substr(1), NonValido, false},
        {"UTF-8 troncato", "{\"a\":\"\xE2\x82\"," + segnata.substr(1), NonValido, false},
        {"zero iniziale", R"({"a":01,"projects":{"KEY":{"hasTrustDialogAccepted":true}}})", NonValido, false},
        {"punto senza cifre", R"({"a":1.,"projects":{"KEY":{"hasTrustDialogAccepted":true}}})", NonValido,
         false},
        {"esponente senza cifre", R"({"a":1e+,"projects":{"KEY":{"hasTrustDialogAccepted":true}}})",
         NonValido, false},
        {"meno da solo", R"({"a":-,"projects":{"KEY":{"hasTrustDialogAccepted":true}}})", NonValido, false},
        {"più iniziale", R"({"a":+1,"projects":{"KEY":{"hasTrustDialogAccepted":true}}})", NonValido, false},
        {"numero troppo grande", R"({"a":1e400,"projects":{"KEY":{"hasTrustDialogAccepted":true}}})",
         NonValido, false},
        {"letterale monco", R"({"a":tru,"projects":{"KEY":{"hasTrustDialogAccepted":true}}})", NonValido,
         false},
        {"apici semplici", R"({'a':1,"projects":{"KEY":{"hasTrustDialogAccepted":true}}})", NonValido, false},
        {"troppo annidato", R"({"a":)" + annidato(annidamento_massimo) + "," + segnata.substr(1), NonValido,
         false},
        {"segnata nel troppo annidato",
         R"({"projects":{"KEY":{"hasTrustDialogAccepted":true,"a":)" + annidato(annidamento_massimo) + "}}}",
         NonValido, false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        const auto testo = con_chiave(caso.testo);
        EXPECT_EQ(leggi_fidata_intera(testo, chiave), caso.atteso);
        const auto veloce = leggi_fidata_scorrendo(testo, chiave);
        if (caso.la_scansione_risponde)
            EXPECT_EQ(veloce, caso.atteso);
        else
            EXPECT_EQ(veloce, std::nullopt);
    }
}

// Where the parser's own answer cannot be told by a scan that skips values, the scan steps aside.
TEST(LetturaFidata, NelDubbioLasciaAlParser) {
    const std::string segnata = con_chiave(R"({"projects":{"KEY":{"hasTrustDialogAccepted":true}}})");
    const std::string casi[] = {
        // The parser takes a NUL byte after the value for the end of the text.
        segnata + std::string(1, '\0') + "dopo",
        // A number that a double may or may not hold.
        con_chiave(R"({"a":1e-999,"projects":{"KEY":{"hasTrustDialogAccepted":true}}})"),
        con_chiave(R"({"a":)" + std::string(300, '9') +
                   R"(,"projects":{"KEY":{"hasTrustDialogAccepted":true}}})"),
    };
    for (const auto& testo : casi) {
        SCOPED_TRACE(testo.substr(0, 40));
        EXPECT_EQ(leggi_fidata_scorrendo(testo, chiave), std::nullopt);
        EXPECT_EQ(leggi_fidata_intera(testo, chiave), Fidata);
    }
}

TEST(ScorriJson, ValoriComeNelTesto) {
    const auto scorsa =
        scorri_json(R"({"a" : [1, {"b":2}] , "a":{ "c" : "x", "b" : {"d":[ ]} } })", "a", "b");
    ASSERT_TRUE(scorsa);
    EXPECT_EQ(scorsa->valore, R"({ "c" : "x", "b" : {"d":[ ]} })");
    EXPECT_EQ(scorsa->membro, R"({"d":[ ]})");
}

} // namespace
} // namespace vrk::comune
