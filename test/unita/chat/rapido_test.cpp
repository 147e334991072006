#include "aiuto.hpp"

#include "app/chat/figlio.hpp"
#include "app/chat/regole/regole.hpp"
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
    // Kinds read without the document: the same state as the ordinary road, whatever their fields.
    {R"({"type":"system","subtype":"init","session_id":"85cd358b-4c29-460c-ab16-969308a017cb","tools":["Bash",{"x":[1,2]}],"model":"claude"})", false},
    {R"({"session_id":"85cd358b-4c29-460c-ab16-969308a017cb","subtype":"status","type":"system"})", false},
    {R"({"type":"system","subtype":"init","session_id":7})", false},
    {R"({"type":"system","subtype":"init","session_id":"85cd358b-4c29-460c-ab16-969308a017cb","subtype":"status"})", false},
    {R"({"type":"control_response","response":{"subtype":"success","request_id":"init-1","response":{"commands":[{"name":"x"}]}}})", false},
    {R"({"type":"rate_limit_event","x":null})", false},
    {R"({"type":7})", false},
    {R"({"type":"system","subtype":"init","session_id":"85cd358b-4c29-460c-ab16-969308a017cb",})", false},
    {R"({"type":"control_response","x":tru})", false},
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
        EXPECT_EQ(prova.init_visto, atteso.init_visto);
        EXPECT_EQ(prova.id_sessione, atteso.id_sessione);
    }
}

TEST(RigaLeggera, QualiRigheNonChiedonoIlDocumento) {
    const std::pair<const char*, bool> righe[] = {
        {R"({"type":"system","subtype":"init","session_id":"s","tools":[{"a":[1]}]})", true},
        {R"({"type":"control_response","response":{}})", true},
        {R"({"type":7})", true},
        {R"({"x":1})", true},
        {R"({"type":"result","result":"ok"})", false},
        {R"({"type":"assistant","message":{}})", false},
        {R"({"type":"control_request","request":{}})", false},
        {R"({"type":"system","x":[}]})", false},
        {R"(["system"])", false},
    };
    for (const auto& [riga, leggera] : righe) EXPECT_EQ(leggi_riga_leggera(riga).has_value(), leggera) << riga;
    const auto init = leggi_riga_leggera(R"({"subtype":"init","type":"system","session_id":"a\u0062c"})");
    ASSERT_TRUE(init.has_value());
    EXPECT_EQ(init->sottotipo, "init");
    EXPECT_EQ(init->id_sessione, "abc");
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

// 100,000 levels (600 KB) used to end the reader thread's stack; such a line is never parsed, yet
// what it is still decides: a tool announcement is left out and the next line is handled, a
// permission request is refused, a result ends the turn.
TEST_F(Rapido, UnaRigaAnnidataTroppoNonFermaIlTurno) {
    std::string livelli;
    for (int i = 0; i < 100000; ++i) livelli += R"({"a":)";
    livelli += R"("]}\"[")";
    livelli += std::string(100000, '}');
    const auto seguente = [&] {
        return gestisci_riga_claude(R"({"type":"assistant","message":{"id":"m2","content":[{"type":"text","text":"ok"}]}})", configurazione, stato);
    };
    const std::string rifiuto = "La richiesta di Claude è annidata troppo in profondità per le regole dell'app: non si fa.";

    const auto annuncio = gestisci_riga_claude(
        R"({"type":"assistant","message":{"id":"m","content":[{"type":"tool_use","id":"t","name":"Bash","input":)" + livelli + "}]}}",
        configurazione, stato);
    EXPECT_TRUE(annuncio.eventi.empty());
    EXPECT_TRUE(annuncio.righe.empty());
    EXPECT_EQ(seguente().eventi, (std::vector<json>{{{"delta", "ok"}, {"tipo", "testo"}}}));

    // The request id may come after the deep part, as any member may.
    const auto richiesta = gestisci_riga_claude(
        R"({"type":"control_request","request":{"subtype":"can_use_tool","tool_name":"Bash","input":)" + livelli + R"(},"request_id":"r-1"})",
        configurazione, stato);
    EXPECT_EQ(richiesta.eventi, (std::vector<json>{{{"testo", rifiuto}, {"tipo", "bloccato"}}}));
    EXPECT_EQ(righe_di(richiesta), (std::vector<json>{regole::risposta_nega("r-1", rifiuto)}));
    EXPECT_NE(registro().find("Bash ·  · negato · deciso da: regola dell'app (La richiesta di Claude è annidata"), std::string::npos) << registro();

    const auto altra = gestisci_riga_claude(R"({"type":"control_request","request_id":"r-2","request":{"subtype":"hook_callback","input":)" + livelli + "}}",
                                            configurazione, stato);
    EXPECT_EQ(righe_di(altra), (std::vector<json>{regole::risposta_errore("r-2")}));

    // The result: the open question closes and the turn ends, as an error or as stopped.
    stato.turno_in_corso = true;
    stato.domande[1] = Domanda{"r-0", lavoro.string(), "Bash", {{"command", "ls"}}, std::nullopt, 1};
    const auto fine = gestisci_riga_claude(R"({"type":"result","subtype":"success","is_error":false,"modelUsage":)" + livelli + "}",
                                           configurazione, stato);
    EXPECT_FALSE(stato.turno_in_corso);
    EXPECT_EQ(fine.eventi, (std::vector<json>{{{"id", "p1"}, {"scelta", "scaduto"}, {"tipo", "permesso-chiuso"}},
                                             {{"messaggio", "Claude non è riuscito a rispondere: riprova tra poco."}, {"motivo", "errore"}, {"ok", false}, {"tipo", "fine"}}}));
    stato.turno_in_corso = true;
    const auto fermata = gestisci_riga_claude(R"({"type":"result","x":)" + livelli + R"(,"terminal_reason":"aborted_streaming"})", configurazione, stato);
    EXPECT_EQ(fermata.eventi, (std::vector<json>{{{"fermato", true}, {"ok", true}, {"tipo", "fine"}}}));
}

TEST(Superficie, SoloICampiInAlto) {
    const auto campi = leggi_superficie(R"({"a":[1,{"type":"finto","b":"]}"}],"type":"control_request","request":{"x":{"subtype":"no"},"subtype":"can_use_tool","tool_name":"Re\u0061d","tool_use_id":"t"},"request_id":"r","n":-1.5,"v":true})");
    ASSERT_TRUE(campi.has_value());
    EXPECT_EQ(campi->tipo, "control_request");
    EXPECT_EQ(campi->id_richiesta, "r");
    EXPECT_EQ(campi->sottotipo, "can_use_tool");
    EXPECT_EQ(campi->strumento, "Read");
    EXPECT_EQ(campi->id_uso, "t");
    EXPECT_EQ(leggi_superficie(R"({"type":7,"request":"x"})")->tipo, std::nullopt);
    for (const auto riga : {"", "[]", R"({"type":"result")", R"({"type":"result"}})", R"({"a":[}]})", R"({"a":"\q"})"})
        EXPECT_FALSE(leggi_superficie(riga).has_value()) << riga;
}

}  // namespace
}  // namespace vrk::chat::interno
