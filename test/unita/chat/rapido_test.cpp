#include "aiuto.hpp"

#include "app/chat/figlio.hpp"
#include "piattaforma/testo.hpp"

#include <gtest/gtest.h>

namespace vrk::chat::interno {
namespace {

// The fast road for stream_event lines must read every line exactly as the JSON parser does:
// the same events and state for what it takes, and the ordinary road for everything else.
struct Caso {
    const char* riga;
    bool veloce;  // the fast road takes it
};

const Caso casi[] = {
    {R"({"type":"stream_event","event":{"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Ciao"}},"session_id":"85cd358b","parent_tool_use_id":null,"uuid":"a09f"})", true},
    {R"(  {"type" : "stream_event" , "event" : { "delta" : { "text" : "a\"b\\c\/d\n\t\u00e8\ud83d\ude00" , "type" : "text_delta" } , "type" : "content_block_delta" } } )", true},
    {R"({"type":"stream_event","event":{"type":"message_start","message":{"id":"msg_1","content":[],"usage":{"input_tokens":12,"x":-1.5e+3}}}})", true},
    {R"({"type":"stream_event","event":{"type":"message_start","message":{"id":7}}})", true},
    {R"({"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"input_json_delta","partial_json":"{\"a\":"}}})", true},
    {R"({"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":5}}})", true},
    {R"({"type":"stream_event","event":"testo"})", true},
    {R"({"event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"prima"}},"type":"stream_event"})", true},
    {R"({"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"uno"}},"event":{"type":"ping"}})", true},
    {R"({"type":"stream_event","type":"assistant","message":{"id":"m","content":[{"type":"text","text":"x"}]}})", false},
    {R"({"t\u0079pe":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"fuga"}}})", true},
    {R"({"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":""}},"a":[true,false,null,[],{},0,-0.0]})", true},
    // Not JSON, or not one object: the ordinary road, which keeps them as other output.
    {R"({"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"x"}},})", false},
    {R"({"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"\ud83d"}}})", false},
    {R"({"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"\udc00x"}}})", false},
    {R"({"type":"stream_event","n":01})", false},
    {R"({"type":"stream_event","n":1.})", false},
    {R"({"type":"stream_event","x":tru})", false},
    {R"({"type":"stream_event"} {})", false},
    {"{\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"a\tb\"}}}", false},
    {R"({"type":"stream_event","x":"\q"})", false},
    {R"(["stream_event"])", false},
    {"Traceback (most recent call last):", false},
    {"", false},
};

class Rapido : public ConFiglio {
protected:
    // The events and state that the ordinary road gives for the line.
    std::pair<std::vector<json>, StatoChat> per_strada_ordinaria(std::string_view riga) {
        StatoChat copia;
        copia.messaggio_corrente = "msg_0";
        Lotto lotto;
        if (auto messaggio = leggi_messaggio(testo::taglia(riga)))
            lotto = gestisci_messaggio_claude(*messaggio, configurazione, copia);
        else
            aggiungi_altro(copia.uscita_altro, riga);
        return {lotto.eventi, std::move(copia)};
    }
};

TEST_F(Rapido, LeggeComeIlParserJson) {
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.riga);
        EXPECT_EQ(leggi_evento_flusso(testo::taglia(caso.riga)).has_value(), caso.veloce);
        const auto [attesi, atteso] = per_strada_ordinaria(caso.riga);
        StatoChat prova;
        prova.messaggio_corrente = "msg_0";
        EXPECT_EQ(gestisci_riga_claude(caso.riga, configurazione, prova).eventi, attesi);
        EXPECT_EQ(prova.messaggio_corrente, atteso.messaggio_corrente);
        EXPECT_EQ(prova.messaggi_mostrati, atteso.messaggi_mostrati);
        EXPECT_EQ(prova.uscita_altro, atteso.uscita_altro);
    }
}

TEST_F(Rapido, UnaProfonditaEccessivaVaPerLaStradaOrdinaria) {
    std::string profondo = R"({"type":"stream_event","x":)";
    for (int i = 0; i < 300; ++i) profondo += '[';
    for (int i = 0; i < 300; ++i) profondo += ']';
    profondo += '}';
    EXPECT_FALSE(leggi_evento_flusso(profondo).has_value());
    StatoChat prova;
    EXPECT_TRUE(gestisci_riga_claude(profondo, configurazione, prova).eventi.empty());
    EXPECT_TRUE(prova.uscita_altro.empty()) << "still a JSON object";
}

TEST(TagliaRiga, ComeIlTaglioDiTuttoIlTesto) {
    const std::string_view righe[] = {
        "", "   ", "\t{\"a\":1}\r\n ", "{}\xC2\xA0", "{}\xE3\x80\x80\xE3\x80\x80", "\xC2\xA0{} x\xE2\x80\xA9",
        "{}\xC2", "{}\x80\x80", "{}\xE3\x80", "\xC2\xA0", "é ", "{}\xF0\x9F\x98\x80 \xC2\x85",
    };
    for (const auto riga : righe) EXPECT_EQ(taglia_riga(riga), testo::taglia(riga)) << riga;
}

TEST_F(Rapido, UnaRigaAnnidataTroppoNonFermaIlTurno) {
    // 100,000 levels (600 KB) in a tool input and in a permission request used to end the
    // reader thread's stack; each line is left out and the next one is handled.
    std::string livelli;
    for (int i = 0; i < 100000; ++i) livelli += R"({"a":)";
    livelli += "1";
    livelli += std::string(100000, '}');
    const std::string righe[] = {
        R"({"type":"assistant","message":{"id":"m","content":[{"type":"tool_use","id":"t","name":"Bash","input":)" + livelli + "}]}}",
        R"({"type":"control_request","request_id":"r","request":{"subtype":"can_use_tool","tool_name":"Bash","input":)" + livelli + "}}",
    };
    for (const auto& riga : righe) {
        StatoChat prova;
        EXPECT_TRUE(gestisci_riga_claude(riga, configurazione, prova).eventi.empty());
        const auto dopo = gestisci_riga_claude(R"({"type":"assistant","message":{"id":"m2","content":[{"type":"text","text":"ok"}]}})",
                                               configurazione, prova);
        EXPECT_EQ(dopo.eventi, (std::vector<json>{{{"delta", "ok"}, {"tipo", "testo"}}}));
    }
}

}  // namespace
}  // namespace vrk::chat::interno
