#include "guscio/ponte.hpp"

#include <gtest/gtest.h>

namespace vrk::guscio {
namespace {

TEST(Ponte, LetturaDellaBusta) {
    struct Caso {
        std::string_view testo;
        bool valida;
        Destinatario destinatario = Destinatario::Comando;
        std::string_view nome = "";
    };
    const Caso casi[] = {
        {R"({"pagina":3,"tipo":"comando","nome":"ambiente","argomenti":{}})", true, Destinatario::Comando, "ambiente"},
        {R"({"pagina":3,"tipo":"dialogo","nome":"conferma","argomenti":{"testo":"?"}})", true, Destinatario::Dialogo, "conferma"},
        {R"({"pagina":3,"tipo":"opener","nome":"open_url","argomenti":{}})", true, Destinatario::Apertura, "open_url"},
        {R"({"pagina":3,"tipo":"comando","nome":"senza_argomenti"})", true, Destinatario::Comando, "senza_argomenti"},
        {R"({"pagina":3,"tipo":"plugin","nome":"x"})", false},   // no such recipient
        {R"({"pagina":-1,"tipo":"comando","nome":"x"})", false},
        {R"({"pagina":"3","tipo":"comando","nome":"x"})", false},
        {R"({"tipo":"comando","nome":"x"})", false},
        {R"({"pagina":3,"tipo":"comando","nome":7})", false},
        {R"({"pagina":3,"tipo":"comando","nome":"x","byte":[1,256]})", false},
        {R"({"pagina":3,"tipo":"comando","nome":"x","byte":"AAE="})", false},
        {R"([1,2])", false},
        {"non json", false},
        {"", false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        const auto m = leggi_messaggio(caso.testo);
        ASSERT_EQ(m.has_value(), caso.valida);
        if (!m) {
            EXPECT_EQ(m.error().tipo, TipoErrore::Formato);
            continue;
        }
        EXPECT_EQ(m->pagina, 3u);
        EXPECT_EQ(m->destinatario, caso.destinatario);
        EXPECT_EQ(m->nome, caso.nome);
    }
}

TEST(Ponte, CorpoDellaChiamata) {
    const auto argomenti = leggi_messaggio(R"({"pagina":1,"tipo":"comando","nome":"x","argomenti":{"a":[1,"b"]}})");
    ASSERT_TRUE(argomenti);
    EXPECT_EQ(std::get<json>(argomenti->corpo), json::parse(R"({"a":[1,"b"]})"));

    const auto mancanti = leggi_messaggio(R"({"pagina":1,"tipo":"comando","nome":"x"})");
    ASSERT_TRUE(mancanti);
    EXPECT_EQ(std::get<json>(mancanti->corpo), json::object());

    const auto byte = leggi_messaggio(R"({"pagina":1,"tipo":"comando","nome":"x","byte":[0,1,255]})");
    ASSERT_TRUE(byte);
    ASSERT_TRUE(std::holds_alternative<Byte>(byte->corpo));
    EXPECT_EQ(std::get<Byte>(byte->corpo).dati, std::string("\x00\x01\xff", 3));
}

TEST(Ponte, TestoDellaRisposta) {
    EXPECT_EQ(testo_risposta(true, json{{"a", 1}}), R"({"ok":true,"valore":{"a":1}})");
    EXPECT_EQ(testo_risposta(false, comando_sconosciuto("ambiente")), R"({"ok":false,"valore":"Command ambiente not found"})");
    // Linux file names are bytes: a reply carrying one never fails to be written.
    EXPECT_EQ(testo_risposta(true, std::string("a\xff")), "{\"ok\":true,\"valore\":\"a\xEF\xBF\xBD\"}");
}

TEST(Ponte, IlNucleoPortaIlNumeroDellaPagina) {
    const std::string script = script_nucleo(42);
    EXPECT_NE(script.find("const PAGINA = 42;"), std::string::npos);
    // The id lives in the script's own closure, not on the page's global object.
    EXPECT_TRUE(script.starts_with("(() => {"));
}

}  // namespace
}  // namespace vrk::guscio
