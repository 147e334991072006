#include "aiuto.hpp"

#include "app/chat/sessioni.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace vrk::chat::interno {
namespace {

json delta(std::string_view testo) {
    return {{"type", "stream_event"},
            {"event", {{"type", "content_block_delta"}, {"index", 0}, {"delta", {{"type", "text_delta"}, {"text", testo}}}}}};
}
json inizio(std::string_view id) {
    return {{"type", "stream_event"}, {"event", {{"type", "message_start"}, {"message", {{"id", id}}}}}};
}
json assistente(std::string_view id, json contenuto, std::string_view modello = "claude-sonnet-5-6") {
    return {{"type", "assistant"}, {"message", {{"id", id}, {"model", modello}, {"content", std::move(contenuto)}}}};
}
json blocco_testo(std::string_view testo) { return {{"type", "text"}, {"text", testo}}; }
json uso(std::string_view id, std::string_view nome, json ingresso) {
    return {{"type", "tool_use"}, {"id", id}, {"name", nome}, {"input", std::move(ingresso)}};
}
json esito_strumento(std::string_view id, json contenuto, bool errore) {
    return {{"type", "user"},
            {"message", {{"role", "user"}, {"content", {{{"type", "tool_result"}, {"tool_use_id", id}, {"content", std::move(contenuto)}, {"is_error", errore}}}}}}};
}
json suggerimento_bash(std::string_view comando) {
    return json::array({{{"type", "addRules"}, {"behavior", "allow"}, {"destination", "localSettings"},
                         {"rules", {{{"toolName", "Bash"}, {"ruleContent", comando}}}}}});
}
json richiesta(std::string_view id, std::string_view strumento, json ingresso, json suggerimenti = nullptr) {
    json r = {{"subtype", "can_use_tool"}, {"tool_name", strumento}, {"input", std::move(ingresso)}, {"tool_use_id", "toolu_1"}};
    if (!suggerimenti.is_null()) r["permission_suggestions"] = std::move(suggerimenti);
    return {{"type", "control_request"}, {"request_id", id}, {"request", std::move(r)}};
}
json risultato(json campi) {
    json r = {{"type", "result"}};
    r.update(campi);
    return r;
}
json testo_evento(std::string_view delta) { return {{"delta", delta}, {"tipo", "testo"}}; }

using Flusso = ConFiglio;

TEST_F(Flusso, IlTestoArrivaUnaVolta) {
    struct Caso {
        const char* nome;
        std::vector<json> messaggi;
        std::vector<json> attesi;
    };
    const Caso casi[] = {
        {"streamed, then the whole message with the same id",
         {inizio("msg_a"), delta("Ciao"), delta(" mondo"), assistente("msg_a", {blocco_testo("Ciao mondo")})},
         {testo_evento("Ciao"), testo_evento(" mondo")}},
        {"a message that was not streamed", {assistente("msg_b", {blocco_testo("Tutto insieme")})}, {testo_evento("Tutto insieme")}},
        {"a synthetic error line", {assistente("x", {blocco_testo("API Error: 500")}, "<synthetic>")}, {}},
        {"an empty block", {assistente("msg_c", {blocco_testo("")})}, {}},
        {"an empty delta is still a piece", {inizio("msg_d"), delta("")}, {testo_evento("")}},
        {"streamed, then another message that was not",
         {inizio("msg_e"), delta("Uno"), assistente("msg_e", {blocco_testo("Uno")}), assistente("msg_f", {blocco_testo("Due")})},
         {testo_evento("Uno"), testo_evento("Due")}},
        {"several text blocks, not streamed",
         {assistente("msg_h", {blocco_testo("Primo"), uso("toolu_x", "Bash", {{"command", "ls"}}), blocco_testo("Secondo")})},
         {testo_evento("Primo"), {{"nome", "Bash"}, {"testo", "Comando: ls"}, {"tipo", "strumento"}}, testo_evento("Secondo")}},
        {"one message in several lines, each with its own block",
         {assistente("msg_i", {blocco_testo("Uno")}), assistente("msg_i", {blocco_testo("Due")}),
          assistente("msg_i", {blocco_testo("Uno"), blocco_testo("Due")})},
         {testo_evento("Uno"), testo_evento("Due")}},
        {"two streamed blocks, then each whole and the whole copy",
         {inizio("msg_j"), delta("Ecco"), delta(" qui."), delta("Poi"), assistente("msg_j", {blocco_testo("Ecco qui.")}),
          assistente("msg_j", {blocco_testo("Poi")}), assistente("msg_j", {blocco_testo("Ecco qui."), blocco_testo("Poi")})},
         {testo_evento("Ecco"), testo_evento(" qui."), testo_evento("Poi")}},
        {"fields of the wrong type", {{{"type", "stream_event"}, {"event", "delta"}}, {{"type", 3}}, assistente("msg_g", "testo")}, {}},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        stato.messaggi_mostrati.clear();
        EXPECT_EQ(eventi_di(caso.messaggi), caso.attesi);
    }
}

TEST_F(Flusso, StrumentiAnnunciati) {
    const auto eventi = eventi_di({assistente("msg_a", {uso("toolu_r", "Read", {{"file_path", (lavoro / "note.md").string()}}),
                                                        uso("toolu_b", "Bash", {{"command", "ls -la"}})})});
    EXPECT_EQ(eventi, (std::vector<json>{{{"nome", "Read"}, {"testo", "Legge note.md"}, {"tipo", "strumento"}},
                                         {{"nome", "Bash"}, {"testo", "Comando: ls -la"}, {"tipo", "strumento"}}}));
    // Reading tools are never followed nor registered.
    ASSERT_EQ(stato.strumenti_in_corso.size(), 1u);
    EXPECT_EQ(stato.strumenti_in_corso.at("toolu_b").descrizione, "ls -la");
}

TEST_F(Flusso, EsitiDecisiDaClaudeCode) {
    aggiungi_sempre(configurazione.file_chat, lavoro.string(), "Bash(ls -la)");
    struct Caso {
        const char* nome;
        const char* strumento;
        json ingresso;
        json contenuto;
        bool errore;
        const char* riga;  // the end of the register line
        bool conferma;
    };
    const Caso casi[] = {
        {"a yes-always rule", "Bash", {{"command", " ls -la "}}, "totale 0", false, " ls -la  · consentito · deciso da: un tuo «sì, sempre per questo»", false},
        {"a command no rule covers", "Bash", {{"command", "ls"}}, "", false, "ls · consentito · deciso da: Claude Code da solo (per lui è un comando di sola lettura)", false},
        {"a Kit command", "Bash", {{"command", "node kit.mjs stato"}}, "", false, "node kit.mjs stato · consentito · deciso da: regola automatica della chat (comandi del Kit permessi)", false},
        {"another tool", "Edit", {{"file_path", (lavoro / "a.md").string()}}, "ok", false, "a.md · consentito · deciso da: regola interna di Claude Code o della chat", false},
        {"refused by a rule", "Bash", {{"command", "rm -rf x"}}, "Permission to use Bash has been denied.", true, "rm -rf x · negato · deciso da: regola fissa della chat (vietato sempre)", false},
        {"stopped by the automatic mode", "Bash", {{"command", "curl x"}}, json::array({{{"type", "text"}, {"text", "Auto mode blocked this"}}}), true,
         "curl x · fermato, da confermare sul PC · deciso da: auto mode di Claude Code (azione rischiosa)", true},
        {"a failure of the command itself", "Bash", {{"command", "false"}}, "Exit code 1", true, "false · consentito · deciso da: Claude Code da solo (per lui è un comando di sola lettura)", false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        (void)gestisci(assistente("msg", {uso("toolu_x", caso.strumento, caso.ingresso)}));
        const auto eventi = gestisci(esito_strumento("toolu_x", caso.contenuto, caso.errore)).eventi;
        const auto righe = registro();
        EXPECT_TRUE(righe.ends_with(std::string(caso.riga) + "\n")) << righe;
        if (caso.conferma)
            EXPECT_EQ(eventi, (std::vector<json>{{{"cosa", "curl x"}, {"scheda", false},
                                                  {"testo", "Mi fermo qui: questa azione va confermata sul PC."}, {"tipo", "conferma-mac"}}}));
        else
            EXPECT_TRUE(eventi.empty());
        EXPECT_TRUE(stato.strumenti_in_corso.empty());
    }
    // A result whose call was never announced is not registered.
    const auto prima = registro();
    (void)gestisci(esito_strumento("toolu_ignoto", "x", false));
    EXPECT_EQ(registro(), prima);
}

// The application's hook refused the call before Claude Code ran it: in the result as the real
// CLI writes it (its mark and lead, or, by exit status, the hook's command in brackets).
TEST_F(Flusso, RifiutiDelGancio) {
    const std::string motivo = "Questo file o cartella è riservato (impostazioni del PC, chiavi o freni): dalla chat non si legge.";
    const auto con_segno = [&](std::string_view id, std::string_view lead, json contenuto) {
        auto m = esito_strumento(id, std::move(contenuto), true);
        m["tool_result_meta"] = {{{"id", id}, {"refused_by", "hook"},
                                  {"permission_decision", {{"decision", "reject"}, {"source", "hook"}, {"hook_framing", {{"lead", lead}}}}}}};
        return m;
    };
    const auto chiave = (home / ".ssh" / "id_rsa").string();
    struct Caso {
        const char* nome;
        json annuncio;
        json esito;
        const char* riga;  // the end of the register line; empty: nothing registered
    };
    const Caso casi[] = {
        {"a read, marked by the CLI", assistente("m", {uso("toolu_r", "Read", {{"file_path", chiave}})}),
         con_segno("toolu_r", "PreToolUse:Read hook error: ", "PreToolUse:Read hook error: " + motivo),
         "Read · ~/.ssh/id_rsa · negato · deciso da: regola dell'app (Questo file o cartella è riservato (impostazioni del PC, chiavi o freni): dalla chat non si legge.)"},
        {"a command, by the lead alone", assistente("m", {uso("toolu_b", "Bash", {{"command", "cat ~/.netrc"}})}),
         esito_strumento("toolu_b", "PreToolUse:Bash hook error: " + motivo, true),
         "cat ~/.netrc · negato · deciso da: regola dell'app (Questo file o cartella è riservato (impostazioni del PC, chiavi o freni): dalla chat non si legge.)"},
        {"by exit status", assistente("m", {uso("toolu_e", "Write", {{"file_path", (lavoro / "a.txt").string()}})}),
         con_segno("toolu_e", "PreToolUse:Write hook error: ", "PreToolUse:Write hook error: ['/opt/app/velandrino-giudice' '--cartella' '/x']: " + motivo + "\n"),
         "a.txt · negato · deciso da: regola dell'app (Questo file o cartella è riservato (impostazioni del PC, chiavi o freni): dalla chat non si legge.)"},
        {"a call never announced", json::object(), con_segno("toolu_z", "PreToolUse:Read hook error: ", "PreToolUse:Read hook error: " + motivo), ""},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        const auto prima = registro();
        (void)gestisci(caso.annuncio);
        EXPECT_EQ(gestisci(caso.esito).eventi, (std::vector<json>{{{"testo", motivo}, {"tipo", "bloccato"}}}));
        const auto righe = registro();
        if (*caso.riga) EXPECT_TRUE(righe.ends_with(std::string(caso.riga) + "\n")) << righe;
        else EXPECT_EQ(righe, prima);
        EXPECT_TRUE(stato.strumenti_in_corso.empty());
        EXPECT_TRUE(stato.letture_in_corso.empty());
    }
    // A read that ran is still not registered, and a failed tool is no refusal of a hook.
    const auto prima = registro();
    (void)gestisci(assistente("m", {uso("toolu_l", "Read", {{"file_path", (lavoro / "a.md").string()}}), uso("toolu_f", "Bash", {{"command", "false"}})}));
    EXPECT_TRUE(gestisci(esito_strumento("toolu_l", "1\tciao", false)).eventi.empty());
    EXPECT_TRUE(gestisci(esito_strumento("toolu_f", "Exit code 1 hook error: no", true)).eventi.empty());
    EXPECT_TRUE(registro().starts_with(prima));
    EXPECT_EQ(registro().find("toolu_l"), std::string::npos);
    EXPECT_TRUE(stato.letture_in_corso.empty());
}

TEST_F(Flusso, DomandeERisposteDellApp) {
    // Reading in the work folder: allowed at once, no event, nothing registered.
    auto lotto = gestisci(richiesta("r-lettura", "Read", {{"file_path", (lavoro / "a.md").string()}}));
    EXPECT_TRUE(lotto.eventi.empty());
    EXPECT_EQ(righe_di(lotto), (std::vector<json>{{{"response", {{"request_id", "r-lettura"}, {"response", {{"behavior", "allow"}, {"updatedInput", {{"file_path", (lavoro / "a.md").string()}}}}}, {"subtype", "success"}}}, {"type", "control_response"}}}));

    // The web: refused with a text that Claude Code and the page both get.
    lotto = gestisci(richiesta("r-web", "WebFetch", {{"url", "https://esempio.it"}}));
    ASSERT_EQ(lotto.eventi.size(), 1u);
    EXPECT_EQ(lotto.eventi[0]["tipo"], "bloccato");
    const auto rifiuto = lotto.eventi[0]["testo"].get<std::string>();
    EXPECT_EQ(righe_di(lotto).at(0)["response"]["response"], (json{{"behavior", "deny"}, {"message", rifiuto}}));
    EXPECT_NE(registro().find("WebFetch ·  · negato · deciso da: regola dell'app (" + rifiuto + ")"), std::string::npos) << registro();

    // Two shell commands: consecutive ids, the yes-always answer only where a rule can be offered.
    lotto = gestisci(richiesta("r-1", "Bash", {{"command", "wc -l a.txt"}}, suggerimento_bash(" wc -l a.txt ")));
    EXPECT_TRUE(lotto.righe.empty()) << "Claude Code waits for the customer";
    ASSERT_EQ(lotto.eventi.size(), 1u);
    EXPECT_EQ(lotto.eventi[0]["id"], "p1");
    EXPECT_EQ(lotto.eventi[0]["sempre"], true);
    EXPECT_EQ(lotto.eventi[0]["regola"], "wc -l a.txt");
    EXPECT_EQ(lotto.eventi[0]["comando"], "wc -l a.txt");
    for (const auto* chiave : {"titolo", "spiegazione"}) EXPECT_TRUE(lotto.eventi[0][chiave].is_string()) << chiave;

    lotto = gestisci(richiesta("r-2", "Bash", {{"command", "touch b.txt"}}));
    ASSERT_EQ(lotto.eventi.size(), 1u);
    EXPECT_EQ(lotto.eventi[0]["id"], "p2");
    EXPECT_EQ(lotto.eventi[0]["sempre"], false);
    EXPECT_TRUE(lotto.eventi[0]["regola"].is_null());

    ASSERT_EQ(stato.domande.size(), 2u);
    EXPECT_EQ(stato.domande.at(1).id_richiesta, "r-1");
    EXPECT_EQ(stato.domande.at(1).regola, "Bash(wc -l a.txt)");
    EXPECT_EQ(stato.domande.at(2).generazione, 1u);
}

TEST_F(Flusso, UnaDomandaDiAltriStrumentiNonOffreSempre) {
    metti_figlio(true);
    const auto lotto = gestisci(richiesta("r-3", "mcp__posta__archive_thread", {{"id", "t1"}}, suggerimento_bash("ls")));
    ASSERT_EQ(lotto.eventi.size(), 2u);
    // Claude Code's own automatic mode asked: the page first says that it stopped.
    EXPECT_EQ(lotto.eventi[0], (json{{"scheda", true}, {"testo", "Mi fermo qui: questa azione va confermata sul PC."}, {"tipo", "conferma-mac"}}));
    EXPECT_EQ(lotto.eventi[1]["tipo"], "permesso");
    EXPECT_EQ(lotto.eventi[1]["sempre"], false);
    EXPECT_TRUE(lotto.eventi[1]["regola"].is_null());
}

TEST_F(Flusso, RichiesteNonGestite) {
    const auto lotto = gestisci({{"type", "control_request"}, {"request_id", "q-9"}, {"request", {{"subtype", "hook_callback"}}}});
    EXPECT_EQ(righe_di(lotto), (std::vector<json>{{{"response", {{"error", "richiesta non gestita dall'app"}, {"request_id", "q-9"}, {"subtype", "error"}}}, {"type", "control_response"}}}));
    // Without a child nothing is answered.
    stato.figlio.reset();
    EXPECT_TRUE(gestisci(richiesta("r-4", "Bash", {{"command", "ls"}})).righe.empty());
}

TEST_F(Flusso, FineDelTurno) {
    struct Caso {
        const char* nome;
        json campi;
        bool fermato;
        std::vector<json> attesi;
    };
    const json fine_ok = {{"ok", true}, {"tipo", "fine"}};
    const json fine_fermato = {{"fermato", true}, {"ok", true}, {"tipo", "fine"}};
    const Caso casi[] = {
        {"a good turn", {{"is_error", false}, {"result", "Ciao"}, {"terminal_reason", "completed"}}, false, {fine_ok}},
        {"stopped while streaming", {{"is_error", true}, {"subtype", "error_during_execution"}, {"terminal_reason", "aborted_streaming"}, {"errors", {"[ede_diagnostic] x"}}}, false, {fine_fermato}},
        {"stopped at a tool", {{"is_error", true}, {"subtype", "error_during_execution"}, {"terminal_reason", "aborted_tools"}}, false, {fine_fermato}},
        {"our interrupt came after the answer", {{"is_error", false}, {"result", "Ciao"}}, true, {fine_fermato}},
        {"the plan ran out", {{"is_error", true}, {"result", "API Error: Request rejected (429) · rate limit"}, {"api_error_status", 429}}, false,
         {{{"messaggio", "Il tuo piano Claude ha finito i messaggi per ora: riprova tra qualche ora."}, {"motivo", "limiti"}, {"ok", false}, {"tipo", "fine"}}}},
        {"not logged in", {{"is_error", true}, {"result", "Not logged in · Please run /login"}, {"api_error_status", nullptr}, {"api_error", "no_credential"}}, false,
         {{{"messaggio", "L'accesso a Claude è scaduto o non è più valido: va ricollegato (un minuto, dal browser)."}, {"motivo", "accesso"}, {"ok", false}, {"tipo", "fine"}}}},
        {"the automatic mode stopped the turn", {{"is_error", true}, {"result", "Auto mode could not evaluate this action"}}, false,
         {{{"scheda", false}, {"testo", "Mi fermo qui: questa azione va confermata sul PC."}, {"tipo", "conferma-mac"}}, fine_ok}},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        stato.turno_in_corso = true;
        stato.fermato = caso.fermato;
        stato.init_visto = true;
        EXPECT_EQ(gestisci(risultato(caso.campi)).eventi, caso.attesi);
        EXPECT_FALSE(stato.turno_in_corso);
        EXPECT_FALSE(stato.fermato);
    }
    const auto ultimo = json::parse(prova::leggi_file(home / ".velandrino-supporto" / "ultimo-errore.json").value_or("null"));
    EXPECT_EQ(ultimo["dove"], "chat");
    EXPECT_EQ(ultimo["motivo"], "accesso");
}

TEST_F(Flusso, LaFineChiudeLeDomandeAperte) {
    (void)gestisci(richiesta("r-1", "Bash", {{"command", "touch a.txt"}}));
    (void)gestisci(richiesta("r-2", "Bash", {{"command", "touch b.txt"}}));
    const auto lotto = gestisci(risultato({{"is_error", false}, {"result", ""}}));
    EXPECT_TRUE(lotto.righe.empty()) << "an expired question is not answered";
    EXPECT_EQ(lotto.eventi, (std::vector<json>{{{"id", "p1"}, {"scelta", "scaduto"}, {"tipo", "permesso-chiuso"}},
                                              {{"id", "p2"}, {"scelta", "scaduto"}, {"tipo", "permesso-chiuso"}},
                                              {{"ok", true}, {"tipo", "fine"}}}));
    EXPECT_TRUE(stato.domande.empty());
    // The register cuts the decision to its column's width.
    const std::regex non_fatto("touch (a|b)\\.txt · non fatto \\(nessuna risposta: [^\n]* · deciso da: nessuno\n");
    const auto righe = registro();
    EXPECT_EQ(std::distance(std::sregex_iterator(righe.begin(), righe.end(), non_fatto), std::sregex_iterator()), 2) << righe;
}

TEST_F(Flusso, ConversazionePersa) {
    // The CLI's own words for an unknown --resume id: no result text, the reason in errors.
    const json persa = risultato({{"is_error", true}, {"subtype", "error_during_execution"},
                                  {"errors", {"No conversation found with session ID: 0b7c1f0e-1111-4222-8333-944445555666"}},
                                  {"startup_failure_reason", "resume_target_not_found"}});
    stato.turno_in_corso = true;
    stato.messaggio_in_sospeso = "ciao";
    EXPECT_TRUE(gestisci(persa).eventi.empty());
    EXPECT_TRUE(stato.conversazione_persa);

    // The same failure once the conversation had started is an ordinary error.
    stato.conversazione_persa = false;
    stato.turno_in_corso = true;
    stato.init_visto = true;
    EXPECT_EQ(gestisci(persa).eventi.at(0)["motivo"], "errore");
    EXPECT_FALSE(stato.conversazione_persa);
}

TEST_F(Flusso, SessioneDiInit) {
    const std::string id = "5eff8b16-4d7e-43f1-b212-10a434a97851";
    stato.messaggio_in_sospeso = "ciao";
    EXPECT_TRUE(gestisci({{"type", "system"}, {"subtype", "init"}, {"session_id", id}}).eventi.empty());
    EXPECT_TRUE(stato.init_visto);
    EXPECT_FALSE(stato.messaggio_in_sospeso.has_value());
    EXPECT_EQ(stato.id_sessione, id);
    EXPECT_EQ(sessione_cartella(voce_cartella_chat(configurazione.file_chat, lavoro.string())), id);

    // An id of another form is not kept; other system lines change nothing.
    (void)gestisci({{"type", "system"}, {"subtype", "init"}, {"session_id", "non-un-id"}});
    (void)gestisci({{"type", "system"}, {"subtype", "status"}, {"session_id", "0b7c1f0e-1111-4222-8333-944445555666"}});
    EXPECT_EQ(stato.id_sessione, id);
}

TEST_F(Flusso, ClaudeCodeRitiraUnaDomanda) {
    (void)gestisci(richiesta("r-1", "Bash", {{"command", "touch a.txt"}}));
    EXPECT_TRUE(gestisci({{"type", "control_cancel_request"}, {"request_id", "r-altro"}}).eventi.empty());
    EXPECT_EQ(gestisci({{"type", "control_cancel_request"}, {"request_id", "r-1"}}).eventi,
              (std::vector<json>{{{"id", "p1"}, {"scelta", "scaduto"}, {"tipo", "permesso-chiuso"}}}));
    EXPECT_TRUE(stato.domande.empty());
}

}  // namespace
}  // namespace vrk::chat::interno
