// The hook's verdict on every kind of tool call, its answer to what Claude Code writes on its
// input (and to what it must refuse unjudged), its command line through a real shell, and the
// program itself as Claude Code starts it.
#include "aiuto.hpp"
#include "albero.hpp"

#include "piattaforma/fd.hpp"
#include "piattaforma/processo.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vrk::chat::regole {
namespace {

constexpr auto Nessuno = ParereGancio::Nessuno;
constexpr auto Chiede = ParereGancio::Chiedi;
constexpr auto Nega = ParereGancio::Nega;

struct CasoGancio {
    std::string strumento;
    json ingresso;
    ParereGancio parere;
    std::string_view stop = "";
};

std::string nome_parere(ParereGancio p) { return p == Nessuno ? "nessuno" : p == Chiede ? "chiedi" : "nega"; }

TEST(Gancio, OgniTipoDiStrumento) {
    Albero albero;
    const auto locali = json{{"file_path", ".claude/settings.local.json"},
                             {"content", json{{"permissions", {{"allow", {"Bash(git status)"}}}}}.dump()}};
    const CasoGancio casi[] = {
        // Reads: the work folder and ordinary files elsewhere are Claude Code's to decide; keys,
        // the reserved folders and a link that leads to them are refused in every mode.
        {"Read", {{"file_path", albero.in_cartella("nota.txt")}}, Nessuno},
        {"Read", {{"file_path", albero.in_home("Documenti/nota.txt")}}, Nessuno},
        {"Read", {{"file_path", albero.in_home(".ssh/id_ed25519")}}, Nega},
        {"Read", {{"file_path", albero.in_cartella("chiave")}}, Nega},
        {"Read", {{"file_path", albero.in_home(".claude.json")}}, Nega},
        {"Grep", {{"pattern", "BEGIN"}, {"path", albero.cartella()}}, Nessuno},
        {"Grep", {{"pattern", "BEGIN"}, {"path", albero.in_home(".ssh")}}, Nega},
        {"Glob", {{"pattern", "**/*.txt"}}, Nessuno},
        {"Glob", {{"pattern", "*"}, {"path", albero.in_home(".config/dorvanta")}}, Nega},
        {"NotebookRead", {{"notebook_path", albero.in_home(".config/dorvanta/segreti/gmail.json")}}, Nega},
        {"LS", {{"path", albero.cartella()}}, Nessuno},
        // Writes: free in the work folder, refused on the Kit's and the home's reserved files,
        // always put to the customer where a file runs by itself or widens Claude's powers, and
        // elsewhere left to Claude Code's mode.
        {"Write", {{"file_path", "nota.txt"}, {"content", "x"}}, Nessuno},
        {"Edit", {{"file_path", ".kit/stato.json"}, {"old_string", "a"}, {"new_string", "b"}}, Nega},
        {"MultiEdit", {{"file_path", albero.in_home(".bashrc")}, {"edits", json::array()}}, Nega},
        {"Write", {{"file_path", ".git/hooks/pre-commit"}, {"content", "id"}}, Nega},
        {"Write", {{"file_path", ".mcp.json"}, {"content", "{}"}}, Chiede},
        {"Edit", {{"file_path", albero.in_home("Documenti/.envrc")}, {"old_string", "a"}, {"new_string", "b"}}, Chiede},
        {"Write", {{"file_path", ".claude/skills/mia-vendite/SKILL.md"}, {"content", "Riassumi le vendite."}}, Chiede},
        {"Write", locali, Chiede},
        {"NotebookEdit", {{"notebook_path", albero.in_home("Documenti/analisi.ipynb")}, {"new_source", "1"}}, Nessuno},
        // Commands: the guard rails refuse, everything else is Claude Code's to ask or not.
        {"Bash", {{"command", "ls -la"}}, Nessuno},
        {"Bash", {{"command", "git status"}}, Nessuno},
        {"Bash", {{"command", "sudo rm -rf /"}}, Nega},
        {"Bash", {{"command", "   "}}, Nega},
        {"Bash", {{"command", 7}}, Nega},
        // The web and sending outside are refused; reading mail is free; spending is asked.
        {"WebFetch", {{"url", "https://example.com"}, {"prompt", "x"}}, Nega},
        {"WebSearch", {{"query", "x"}}, Nega},
        {"mcp__claude_ai_Gmail__send_message", {{"to", "a@b.it"}}, Nega},
        {"mcp__posta__list_messages", json::object(), Nessuno},
        {"mcp__posta__archive_thread", {{"id", "1"}}, Nessuno},
        {"mcp__higgsfield__generate_image", {{"prompt", "un gatto"}}, Chiede},
        {"mcp__higgsfield__publish_video", json::object(), Nega},
        // Unknown tools are Claude Code's to ask about; an input that is not an object is refused.
        {"Calcolatrice", {{"x", 1}}, Nessuno},
        {"read", {{"file_path", albero.in_home(".ssh/id_ed25519")}}, Nessuno},
        {"Read", json::array({albero.in_home(".ssh/id_ed25519")}), Nega},
        {"Write", "nota.txt", Nega},
        // A stop switch refuses every action but reads and the Kit's status commands.
        {"Read", {{"file_path", albero.in_cartella("nota.txt")}}, Nessuno, "tutto"},
        {"Write", {{"file_path", "nota.txt"}, {"content", "x"}}, Nega, "azioni"},
        {"Bash", {{"command", "ls"}}, Nega, "tutto"},
        {"Bash", {{"command", "node moduli/impara/impara.mjs stato"}}, Nessuno, "tutto"},
        {"Bash", {{"command", "node moduli/impara/impara.mjs stato; rm -rf ~"}}, Nega, "azioni"},
        {"mcp__posta__list_messages", json::object(), Nega, "azioni"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.strumento + " " + caso.ingresso.dump() + " stop=" + std::string(caso.stop));
        const auto verdetto = decidi_gancio(caso.strumento, caso.ingresso, albero.cartella(), albero.home(), caso.stop);
        EXPECT_EQ(nome_parere(verdetto.parere), nome_parere(caso.parere));
        // A refusal and a question carry the application's own text; no opinion carries none.
        EXPECT_EQ(verdetto.motivo.empty(), caso.parere == Nessuno) << verdetto.motivo;
    }
}

TEST(Gancio, IlMotivoEQuelloDellaRegola) {
    Albero albero;
    const LinguaTemporanea inglese(true);
    const auto verdetto = decidi_gancio("WebFetch", {{"url", "https://example.com"}}, albero.cartella(), albero.home(), "");
    EXPECT_EQ(verdetto, (VerdettoGancio{Nega, "From the app’s chat, Claude doesn’t go on the web."}));
    const auto domanda = decidi_gancio("mcp__higgsfield__generate_image", {{"prompt", "x"}}, albero.cartella(), albero.home(), "");
    EXPECT_EQ(domanda, (VerdettoGancio{Chiede, "Claude wants to create content with Higgsfield: it uses your credits"}));
}

std::string richiesta(std::string_view strumento, const json& ingresso, std::string_view cwd = "/") {
    return json{{"session_id", "3d7c2b8e-0f4a-4f8e-9b1e-2a7d5c9e1f00"},
                {"transcript_path", "/tmp/x.jsonl"},
                {"cwd", cwd},
                {"permission_mode", "auto"},
                {"hook_event_name", "PreToolUse"},
                {"tool_name", strumento},
                {"tool_input", ingresso},
                {"tool_use_id", "toolu_01"}}
        .dump();
}

json uscita_di(const RispostaGancio& r) { return r.uscita.empty() ? json() : json::parse(r.uscita); }

TEST(Gancio, RispostaAClaudeCode) {
    Albero albero;
    const LinguaTemporanea italiano(false);
    const auto negata = rispondi_gancio(richiesta("WebSearch", {{"query", "x"}}), albero.cartella(), albero.home());
    EXPECT_EQ(negata.codice, 0);
    EXPECT_EQ(uscita_di(negata), (json{{"hookSpecificOutput",
                                        {{"hookEventName", "PreToolUse"},
                                         {"permissionDecision", "deny"},
                                         {"permissionDecisionReason", "Dalla chat dell'app Claude non va sul web."}}}}));
    EXPECT_TRUE(e_rifiuto_gancio(negata.uscita));

    const auto chiesta = rispondi_gancio(richiesta("Write", {{"file_path", ".mcp.json"}, {"content", "{}"}}),
                                         albero.cartella(), albero.home());
    EXPECT_EQ(uscita_di(chiesta)["hookSpecificOutput"]["permissionDecision"], "ask");
    EXPECT_FALSE(e_rifiuto_gancio(chiesta.uscita));

    // No opinion is no output at all: Claude Code's own mode decides.
    const auto libera = rispondi_gancio(richiesta("Bash", {{"command", "ls"}}), albero.cartella(), albero.home());
    EXPECT_EQ(libera.uscita, "");
    EXPECT_EQ(libera.errori, "");
    EXPECT_EQ(libera.codice, 0);
}

TEST(Gancio, LaCartellaEQuellaDegliArgomentiNonIlCwd) {
    Albero albero;
    // In the work folder "chiave" is a link to a key; in the folder the request names it is a note.
    prova::scrivi_file(albero.in_home("Documenti/chiave"), "nota");
    const auto r = rispondi_gancio(richiesta("Read", {{"file_path", "chiave"}}, albero.in_home("Documenti")), albero.cartella(), albero.home());
    EXPECT_EQ(uscita_di(r)["hookSpecificOutput"]["permissionDecision"], "deny");
}

TEST(Gancio, GliInterruttoriSiLeggonoAOgniChiamata) {
    Albero albero;
    const auto scrittura = richiesta("Write", {{"file_path", "nota.txt"}, {"content", "x"}});
    EXPECT_EQ(rispondi_gancio(scrittura, albero.cartella(), albero.home()).uscita, "");
    prova::scrivi_file(albero.in_home("dorvanta/controllo/STOP"), "");
    EXPECT_TRUE(e_rifiuto_gancio(rispondi_gancio(scrittura, albero.cartella(), albero.home()).uscita));
    std::filesystem::remove(albero.in_home("dorvanta/controllo/STOP"));
    EXPECT_EQ(rispondi_gancio(scrittura, albero.cartella(), albero.home()).uscita, "");
}

TEST(Gancio, SenzaGiudizioSiRifiuta) {
    Albero albero;
    const LinguaTemporanea italiano(false);
    std::string profondo(300, '[');
    profondo += std::string(300, ']');
    const std::string grande = richiesta("Write", {{"file_path", "dati.csv"}, {"content", std::string(massimo_richiesta_gancio, 'x')}});
    struct Caso {
        std::string nome;
        std::string richiesta;
        GuastoGancio guasto;
    };
    const Caso casi[] = {
        {"empty", "", GuastoGancio::Illeggibile},
        {"not JSON", "{\"tool_name\": \"Read\",", GuastoGancio::Illeggibile},
        {"nested past the bound", R"({"hook_event_name":"PreToolUse","tool_name":"Bash","tool_input":{"x":)" + profondo + "}}",
         GuastoGancio::Illeggibile},
        {"past the size bound", grande, GuastoGancio::TroppoGrande},
        {"an array", "[]", GuastoGancio::Forma},
        {"another event", R"({"hook_event_name":"PostToolUse","tool_name":"Bash","tool_input":{"command":"ls"}})", GuastoGancio::Forma},
        {"no event", R"({"tool_name":"Bash","tool_input":{"command":"ls"}})", GuastoGancio::Forma},
        {"no tool", R"({"hook_event_name":"PreToolUse","tool_input":{"command":"ls"}})", GuastoGancio::Forma},
        {"an empty tool name", R"({"hook_event_name":"PreToolUse","tool_name":"","tool_input":{}})", GuastoGancio::Forma},
        {"a tool name that is no text", R"({"hook_event_name":"PreToolUse","tool_name":3,"tool_input":{}})", GuastoGancio::Forma},
        {"no input", R"({"hook_event_name":"PreToolUse","tool_name":"Bash"})", GuastoGancio::Forma},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        const auto r = rispondi_gancio(caso.richiesta, albero.cartella(), albero.home());
        EXPECT_EQ(r.codice, 2);
        EXPECT_EQ(r.uscita, "");
        EXPECT_EQ(r.errori, testo_guasto_gancio(caso.guasto) + "\n");
    }
    // A big ordinary write just inside the bound is judged like any other.
    const auto dentro = richiesta("Write", {{"file_path", "dati.csv"}, {"content", std::string(massimo_richiesta_gancio - 400, 'x')}});
    ASSERT_LE(dentro.size(), massimo_richiesta_gancio);
    const auto r = rispondi_gancio(dentro, albero.cartella(), albero.home());
    EXPECT_EQ(r.codice, 0);
    EXPECT_EQ(r.uscita, "");
}

TEST(Gancio, Argomenti) {
    using V = std::vector<std::string_view>;
    struct Caso {
        V argomenti;
        std::optional<ArgomentiGancio> attesi;
    };
    const Caso casi[] = {
        {{"--cartella", "/home/anna/sistema", "--home", "/home/anna", "--lingua", "en"}, ArgomentiGancio{"/home/anna/sistema", "/home/anna", true}},
        {{"--home", "/home/anna", "--cartella", "/home/anna/sistema"}, ArgomentiGancio{"/home/anna/sistema", "/home/anna", false}},
        {{"--cartella", "/home/anna/sistema"}, std::nullopt},
        {{"--cartella", "sistema", "--home", "/home/anna"}, std::nullopt},
        {{"--cartella", "/a", "--home", "/b", "--cartella", "/c"}, std::nullopt},
        {{"--cartella", "/a", "--home", "/b", "--lingua", "fr"}, std::nullopt},
        {{"--cartella", "/a", "--home", "/b", "--altro", "x"}, std::nullopt},
        {{"--cartella", "/a", "--home"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(testing::PrintToString(caso.argomenti));
        EXPECT_EQ(leggi_argomenti_gancio(caso.argomenti), caso.attesi);
    }
}

TEST(Gancio, ImpostazioniUniteAlGancio) {
    const auto unite = json::parse(impostazioni_con_gancio(regole_settings_chat(), "'/opt/app/velandrino-giudice'"));
    EXPECT_EQ(unite["permissions"], json::parse(regole_settings_chat())["permissions"]);
    EXPECT_EQ(unite["hooks"]["PreToolUse"], json::parse(R"([{"matcher":"*","hooks":[{"type":"command","command":"'/opt/app/velandrino-giudice'","timeout":30}]}])"));
    // A hook already there comes after the application's.
    const auto altre = json::parse(impostazioni_con_gancio(R"({"hooks":{"PreToolUse":[{"matcher":"Bash"}],"Stop":[]}})", "g"));
    ASSERT_EQ(altre["hooks"]["PreToolUse"].size(), 2u);
    EXPECT_EQ(altre["hooks"]["PreToolUse"][0]["hooks"][0]["command"], "g");
    EXPECT_EQ(altre["hooks"]["PreToolUse"][1], json::parse(R"({"matcher":"Bash"})"));
    EXPECT_EQ(altre["hooks"]["Stop"], json::array());
    EXPECT_EQ(json::parse(impostazioni_con_gancio("[1]", "g"))["hooks"]["PreToolUse"][0]["hooks"][0]["command"], "g");
}

// The command runs through /bin/sh -c as Claude Code runs it: each word reaches the program whole.
TEST(Gancio, IlComandoPassaPerLaShellIntero) {
    prova::CartellaTemporanea radice;
    const auto cartella_programma = radice / "App di Niccolò's \"prova\" $HOME `id` \\x";
    std::filesystem::create_directories(cartella_programma);
    const auto programma = cartella_programma / "giudice";
    prova::scrivi_file(programma, "#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done\n");
    std::filesystem::permissions(programma, std::filesystem::perms::owner_all);
    const ArgomentiGancio argomenti{"/home/anna/Lavoro d'ufficio/$(id)", "/home/anna", true};

    const auto uscita = processo::esegui_con_limite({.programma = "/bin/sh", .argomenti = {"-c", comando_gancio(prova::utf8(programma), argomenti)}}, "");
    ASSERT_TRUE(uscita.has_value()) << uscita.error().messaggio;
    EXPECT_EQ(uscita->codice, 0) << uscita->errori;
    EXPECT_EQ(uscita->uscita, "--cartella\n/home/anna/Lavoro d'ufficio/$(id)\n--home\n/home/anna\n--lingua\nen\n");
}

// The program as Claude Code runs it, from the build beside the tests.
TEST(Gancio, IlProgramma) {
    Albero albero;
    const std::string programma = VRK_CARTELLA_BUILD "/velandrino-giudice";
    const auto esegui = [&](std::vector<std::string> argomenti, std::string_view ingresso) {
        auto uscita = processo::esegui_con_limite({.programma = programma, .argomenti = std::move(argomenti)}, ingresso);
        EXPECT_TRUE(uscita.has_value());
        return uscita.value_or(processo::UscitaGrezza{-1, "", ""});
    };
    const auto giusti = argomenti_gancio({albero.cartella(), albero.home(), true});

    const auto negata = esegui(giusti, richiesta("Read", {{"file_path", albero.in_home(".ssh/id_ed25519")}}));
    EXPECT_EQ(negata.codice, 0);
    EXPECT_TRUE(e_rifiuto_gancio(negata.uscita)) << negata.uscita;
    EXPECT_NE(negata.uscita.find("reserved"), std::string::npos) << "the language of its arguments";

    const auto libera = esegui(giusti, richiesta("Bash", {{"command", "git status"}}));
    EXPECT_EQ(libera.codice, 0);
    EXPECT_EQ(libera.uscita, "");

    const auto guasta = esegui(giusti, "{\"tool_name\":");
    EXPECT_EQ(guasta.codice, 2);
    EXPECT_EQ(guasta.uscita, "");
    EXPECT_NE(guasta.errori, "");

    const auto senza_cartella = esegui({"--home", albero.home()}, richiesta("Bash", {{"command", "ls"}}));
    EXPECT_EQ(senza_cartella.codice, 2);
    EXPECT_NE(senza_cartella.errori, "");

    const auto troppo = esegui(giusti, std::string(massimo_richiesta_gancio + 1, ' '));
    EXPECT_EQ(troppo.codice, 2);
    EXPECT_NE(troppo.errori, "");
}

// A request that never ends (its writer stuck) is refused by the program's own watchdog before
// Claude Code gives up on the hook, which would let the call go on.
TEST(Gancio, IlProgrammaRifiutaAlTempoScaduto) {
    Albero albero;
    const LinguaTemporanea italiano(false);
    auto figlio = processo::Figlio::avvia(
        {.programma = VRK_CARTELLA_BUILD "/velandrino-giudice", .argomenti = argomenti_gancio({albero.cartella(), albero.home(), false})},
        {processo::Flusso::Tubo, processo::Flusso::Tubo, processo::Flusso::Tubo});
    ASSERT_TRUE(figlio.has_value()) << figlio.error().messaggio;
    const auto codice = figlio->attendi_fino(std::chrono::steady_clock::now() + std::chrono::seconds(20));
    ASSERT_TRUE(codice.has_value());
    ASSERT_TRUE(codice->has_value()) << "still running after 20 s";
    EXPECT_EQ(**codice, 2);
    const auto errori = leggi_tutto(figlio->errori().get());
    ASSERT_TRUE(errori.has_value());
    EXPECT_EQ(*errori, testo_guasto_gancio(GuastoGancio::Tempo) + "\n");
    EXPECT_EQ(leggi_tutto(figlio->uscita().get()).value_or("?"), "");
}

}  // namespace
}  // namespace vrk::chat::regole
