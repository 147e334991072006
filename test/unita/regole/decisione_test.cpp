// The permission decision, step by step, on a small home on the real disk.
#include "aiuto.hpp"
#include "albero.hpp"

#include <gtest/gtest.h>

namespace vrk::chat::regole {
namespace {

const std::string frase_pausa = "«Pausa azioni» è acceso: dalla chat non scrivo, non mando e non spendo niente. Puoi leggere e fare domande. Lo riprendi dalla casa dell'app.";
const std::string frase_ferma = "«Ferma tutto» è acceso: dalla chat non scrivo, non mando e non spendo niente. Puoi leggere e fare domande. Lo riprendi dalla casa dell'app.";
const std::string web = "Dalla chat dell'app Claude non va sul web.";
const std::string higgsfield_vietato = "Questo strumento di Higgsfield non si usa da qui (pubblica, cancella, tocca l'account o esegue codice).";
const std::string titolo_crediti = "Claude vuole creare un contenuto con Higgsfield: usa i tuoi crediti";
const std::string spiegazione_crediti = "Dì di sì solo se hai approvato questo contenuto e il suo costo. Il tetto del mese vale comunque.";
const std::string titolo_comando = "Claude vuole eseguire un comando sul tuo PC";
const std::string non_oggetto = "La richiesta di Claude non ha la forma di sempre (un oggetto con i suoi campi): dalla chat non si fa.";

DecisionePermesso generica(std::string_view nome, std::string comando) {
    return Chiedi{"Claude vuole usare lo strumento «" + std::string(nome) + "»", "", std::move(comando)};
}
DecisionePermesso mcp(std::string_view mostrato, std::string comando) {
    return Chiedi{"Claude vuole usare «" + std::string(mostrato) + "»", "", std::move(comando)};
}
DecisionePermesso rifiutata(std::string_view chiave) { return Rifiuta{rifiuto(chiave)}; }

struct CasoDecisione {
    std::string strumento;
    json ingresso;
    std::string_view stop;
    DecisionePermesso atteso;
};

void verifica(const Albero& albero, std::span<const CasoDecisione> casi) {
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.strumento + " " + caso.ingresso.dump() + " stop=" + std::string(caso.stop));
        EXPECT_EQ(decidi_permesso(caso.strumento, caso.ingresso, albero.cartella(), albero.home(), caso.stop), caso.atteso);
    }
}

TEST(DecidiPermesso, OrdineDeiPassi) {
    Albero albero;
    const json nota = {{"file_path", "nota.txt"}, {"content", "x"}};
    const std::string lungo(5000, 'x');
    const std::string nome_lungo(70, 'n');
    const CasoDecisione casi[] = {
        {"Read", {{"file_path", albero.in_cartella("a.txt")}}, "tutto", Consenti{}},
        {"Grep", {{"pattern", "x"}}, "azioni", Consenti{}},
        {"Task", {{"prompt", "x"}}, "", Consenti{}},
        {"ExitPlanMode", json::object(), "", Consenti{}},
        // A tool input that is not an object is refused, whatever the tool and the brake.
        {"ExitPlanMode", json(), "", Rifiuta{non_oggetto}},
        {"Read", "~/.ssh/id_ed25519", "", Rifiuta{non_oggetto}},
        {"Write", json::array({nota}), "tutto", Rifiuta{non_oggetto}},
        {"Write", nota, "tutto", Rifiuta{frase_ferma}},
        {"Write", nota, "azioni", Rifiuta{frase_pausa}},
        {"Bash", {{"command", "ls"}}, "azioni", Rifiuta{frase_pausa}},
        {"Write", nota, "", Consenti{}},
        {"Edit", nota, "", Consenti{}},
        {"MultiEdit", {{"file_path", ".kit/x"}}, "", rifiutata("kit")},
        {"read", {{"file_path", "a"}}, "", generica("read", R"j({"file_path":"a"})j")},  // byte for byte
        {"AskUserQuestion", {{"questions", json::array()}}, "", generica("AskUserQuestion", R"j({"questions":[]})j")},
        {nome_lungo, json::object(), "", generica(std::string(60, 'n'), "{}")},
        {"Strano", {{"z", 1}, {"a", std::string(700, 'a')}}, "", generica("Strano", (R"j({"a":")j" + std::string(700, 'a')).substr(0, 600))},
        {"WebFetch", {{"url", "https://x"}}, "", Rifiuta{web}},
        {"WebSearch", {{"query", "x"}}, "", Rifiuta{web}},
        {"Bash", {{"command", "   "}}, "", Rifiuta{"Comando vuoto."}},
        {"Bash", {{"command", 5}}, "", Rifiuta{"Comando vuoto."}},
        {"Bash", json::array(), "", Rifiuta{non_oggetto}},
        {"Bash", {{"command", " sudo ls"}}, "", Rifiuta{rifiuto_comando("sudo ls").value()}},
        {"Bash", {{"command", "  git status  "}, {"description", "Mostra\tlo\nstato\x7f\xc2\x85!"}}, "", Chiedi{titolo_comando, "Mostralostato!", "git status"}},
        {"Bash", {{"command", lungo}, {"description", 3}}, "", Chiedi{titolo_comando, "", std::string(3000, 'x')}},
        {"Bash", {{"command", "ls"}, {"description", std::string(250, 'd')}}, "", Chiedi{titolo_comando, std::string(200, 'd'), "ls"}},
    };
    verifica(albero, casi);
}

TEST(DecidiPermesso, StrumentiMcp) {
    Albero albero;
    const json ingresso = {{"q", "x"}};
    const CasoDecisione casi[] = {
        {"mcp__x__gmail_send_message", ingresso, "", rifiutata("esterno")},
        {"mcp__x__sendgrid_stats", ingresso, "", rifiutata("esterno")},
        {"mcp__x__get_sent", ingresso, "", Consenti{}},
        {"mcp__x__Get_items", ingresso, "", mcp("x: Get items", R"j({"q":"x"})j")},
        {"mcp__x__SEND_all", ingresso, "", rifiutata("esterno")},
        {"mcp__calendario__respond_to_event", ingresso, "", rifiutata("esterno")},
        {"mcp__posta__create_draft", ingresso, "", Consenti{}},
        {"mcp__posta__search_threads", ingresso, "", Consenti{}},
        {"mcp__posta__archive_thread", ingresso, "", mcp("posta: archive thread", R"j({"q":"x"})j")},
        {"mcp__posta__", ingresso, "", mcp("posta: ", R"j({"q":"x"})j")},
        {"mcp__x__get_x", ingresso, "tutto", Rifiuta{frase_ferma}},
        // Any tool whose name holds the service's name, whatever the server is called, is judged
        // by the Higgsfield classes alone.
        {"mcp__higgsfield__publish_video", ingresso, "", Rifiuta{higgsfield_vietato}},
        {"mcp__Higgsfield__publish_website", ingresso, "", Rifiuta{higgsfield_vietato}},
        {"mcp__HIGGSFIELD-media__get_balance", ingresso, "", Consenti{}},
        {"mcp__higgsfield__get_balance", ingresso, "", Consenti{}},
        {"mcp__higgsfield__send_to_folder", ingresso, "", Chiedi{titolo_crediti, spiegazione_crediti, R"j({"q":"x"})j", true}},
        {"mcp__higgsfield__generate_image", {{"params", {{"prompt", "Un gatto"}, {"model", "flux"}}}}, "", Chiedi{titolo_crediti, spiegazione_crediti, "Un gatto\n(flux)", true}},
        {"mcp__higgsfield__generate_image", {{"prompt", "Un gatto"}, {"model", 3}}, "", Chiedi{titolo_crediti, spiegazione_crediti, "Un gatto", true}},
        {"mcp__higgsfield__generate_image", {{"params", "x"}, {"prompt", std::string(700, 'p')}}, "", Chiedi{titolo_crediti, spiegazione_crediti, std::string(600, 'p'), true}},
        {"mcp__higgsfield__generate_image", {{"params", {{"model", "flux"}}}}, "", Chiedi{titolo_crediti, spiegazione_crediti, R"j({"params":{"model":"flux"}})j", true}},
        {"mcp__myhiggsfield__send_message", ingresso, "", Chiedi{titolo_crediti, spiegazione_crediti, R"j({"q":"x"})j", true}},
        {"mcp__x__higgsfield_publish", ingresso, "", Chiedi{titolo_crediti, spiegazione_crediti, R"j({"q":"x"})j", true}},
    };
    verifica(albero, casi);
}

TEST(DecidiPermesso, LettureRiservateFuoriDallaCartella) {
    Albero albero;
    const CasoDecisione casi[] = {
        {"Read", {{"file_path", albero.in_cartella(".env")}}, "", Consenti{}},
        {"Read", {{"file_path", albero.in_home("Documenti/nota.txt")}}, "", Consenti{}},
        {"Read", {{"file_path", "/etc/hostname"}}, "", Consenti{}},
        {"Read", {{"file_path", albero.in_home(".ssh/id_ed25519")}}, "", rifiutata("lettura")},
        {"Read", {{"file_path", albero.in_home(".ssh/../.ssh/id_ed25519")}}, "", rifiutata("lettura")},
        {"Read", {{"file_path", "~/.ssh/id_ed25519"}}, "", rifiutata("lettura")},
        {"Read", {{"file_path", albero.in_cartella("chiave")}}, "", rifiutata("lettura")},  // a link out of the folder
        {"Read", {{"file_path", albero.in_cartella("ssh/config")}}, "tutto", rifiutata("lettura")},
        {"Read", {{"file_path", albero.in_cartella("../.ssh/vecchia")}}, "", rifiutata("lettura")},  // unresolvable: judged by its text
        {"Read", {{"file_path", albero.in_cartella("rotto")}}, "", Consenti{}},  // a dangling link reads nothing
        {"Read", {{"file_path", albero.in_home("dorvanta/telegram/config.env")}}, "", rifiutata("lettura")},
        {"Read", {{"file_path", albero.in_home(".config/dorvanta/segreti/gmail.json")}}, "", rifiutata("lettura")},
        {"Read", {{"file_path", albero.in_home(".claude.json")}}, "", rifiutata("lettura")},
        {"Read", {{"file_path", albero.in_home(".claude/settings.json")}}, "", rifiutata("lettura")},
        {"Read", {{"file_path", albero.in_home("Documenti/id_rsa.bak")}}, "", rifiutata("lettura")},
        {"NotebookRead", {{"notebook_path", albero.in_home(".ssh/x.ipynb")}}, "", rifiutata("lettura")},
        {"LS", {{"path", albero.in_home(".ssh")}}, "", rifiutata("lettura")},
        {"Grep", {{"pattern", "BOT_TOKEN"}, {"path", albero.in_home("dorvanta/telegram")}}, "", rifiutata("lettura")},
        {"Grep", {{"pattern", "x"}, {"path", albero.in_home("Documenti")}}, "", Consenti{}},
        // A search from a folder that holds a reserved one would read it too.
        {"Grep", {{"pattern", "BOT_TOKEN"}, {"path", albero.home()}}, "", rifiutata("lettura")},
        {"Grep", {{"pattern", "BOT_TOKEN"}, {"path", albero.in_home("dorvanta")}}, "", rifiutata("lettura")},
        {"Grep", {{"pattern", "BOT_TOKEN"}, {"path", "/"}}, "", rifiutata("lettura")},
        {"Glob", {{"pattern", "*.md"}, {"path", albero.home()}}, "", Consenti{}},
        {"Glob", {{"pattern", albero.in_home(".ssh/*")}}, "", rifiutata("lettura")},
        {"Glob", {{"pattern", "../.ssh/**"}}, "", rifiutata("lettura")},
        {"Glob", {{"pattern", ".ssh/*"}, {"path", albero.home()}}, "", rifiutata("lettura")},
        {"Glob", {{"pattern", "**/*.md"}}, "", Consenti{}},
        {"Glob", {{"pattern", "**/*.md"}, {"path", albero.in_home("Documenti")}}, "", Consenti{}},
        // Settings of the customer's other programs, in hidden folders of the home.
        {"Read", {{"file_path", "~/.docker/config.json"}}, "", rifiutata("lettura")},
        {"Read", {{"file_path", albero.in_home(".kube/config")}}, "azioni", rifiutata("lettura")},
        // A pattern inside the work folder that reaches through its link to ~/.ssh.
        {"Glob", {{"pattern", "s?h/*"}}, "", rifiutata("lettura")},
        {"Glob", {{"pattern", "*/id_ed25519"}}, "", rifiutata("lettura")},
        {"Grep", {{"pattern", "x"}, {"path", "ssh"}}, "", rifiutata("lettura")},
    };
    verifica(albero, casi);
}

TEST(DecidiPermesso, InInglese) {
    Albero albero;
    LinguaTemporanea inglese(true);
    EXPECT_EQ(decidi_permesso("Write", json{{"file_path", "a"}}, albero.cartella(), albero.home(), "tutto"),
              DecisionePermesso(Rifiuta{"“Stop everything” is on: from the chat I don’t write, send or spend anything. You can read and ask questions. You turn it off from the app’s Home."}));
    EXPECT_EQ(decidi_permesso("Glob", json{{"pattern", "~/.ssh/*"}}, albero.cartella(), albero.home(), ""),
              DecisionePermesso(Rifiuta{"This file or folder is reserved (PC settings, keys or guardrails): the chat doesn’t read it."}));
    EXPECT_EQ(decidi_permesso("Foo", json::object(), albero.cartella(), albero.home(), ""),
              DecisionePermesso(Chiedi{"Claude wants to use the “Foo” tool", "", "{}"}));
}

TEST(NomiMcp, ProveSulNome) {
    struct Caso {
        std::string_view nome;
        bool invio, lettura;
        std::string_view mostrato;
    };
    const Caso casi[] = {
        {"mcp__x__gmail_send_message", true, false, "x: gmail send message"},
        {"mcp__x__sendgrid_stats", true, false, "x: sendgrid stats"},
        {"mcp__x__get_sent", false, true, "x: get sent"},
        {"mcp__x__Get_items", false, false, "x: Get items"},
        {"mcp__x__forward_all", true, false, "x: forward all"},
        {"mcp__x__mail_reply", true, false, "x: mail reply"},
        {"mcp__x__update_draft", false, true, "x: update draft"},
        {"mcp__x__update_draft_2", false, false, "x: update draft 2"},
        {"mcp__x__", false, false, "x: "},
        {"send_now", true, false, "send now"},
        {"mcp__mcp__posta__search_threads", false, true, "posta: search threads"},
        {"mcp__posta__search_threads", false, true, "posta: search threads"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(e_strumento_invio(caso.nome), caso.invio);
        EXPECT_EQ(e_strumento_lettura(caso.nome), caso.lettura);
        EXPECT_EQ(nome_mostrato_mcp(caso.nome), caso.mostrato);
    }
    EXPECT_EQ(nome_mostrato_mcp("mcp__" + std::string(100, 'a')), std::string(80, 'a'));
    EXPECT_TRUE(e_strumento_higgsfield("mcp__higgsfield__x"));
    EXPECT_TRUE(e_strumento_higgsfield("mcp__higgsfield"));
    EXPECT_TRUE(e_strumento_higgsfield("mcp__Higgsfield__x"));
    EXPECT_TRUE(e_strumento_higgsfield("mcp__higgsfield2__x"));
    EXPECT_FALSE(e_strumento_higgsfield("mcp__posta__x"));
    EXPECT_FALSE(e_strumento_higgsfield("higgsfield__x"));
}

TEST(NomiMcp, TestoSenzaControlli) {
    EXPECT_EQ(testo_senza_controlli("a\tb\nc\r\x1b[0m", 200), "abc[0m");
    EXPECT_EQ(testo_senza_controlli("\xc2\x80\xc2\x9f\xc2\xa0x", 200), "\xc2\xa0x");  // C1 dropped, NBSP kept
    EXPECT_EQ(testo_senza_controlli("\n\n\nàèìòù", 3), "àèì");
    EXPECT_EQ(testo_senza_controlli("", 3), "");
}

TEST(Higgsfield, Classi) {
    struct Caso {
        std::string_view nome;
        ClasseHiggsfield classe;
    };
    const Caso casi[] = {
        {"mcp__higgsfield__Publish_video", ClasseHiggsfield::Vietato},
        {"mcp__higgsfield__publish_video", ClasseHiggsfield::Vietato},
        {"mcp__higgsfield__update_project", ClasseHiggsfield::Libero},
        {"mcp__higgsfield__update_project_publication", ClasseHiggsfield::Vietato},
        {"mcp__higgsfield__generate_image", ClasseHiggsfield::Crediti},
        {"mcp__higgsfield__dubbing", ClasseHiggsfield::Vietato},
        {"mcp__higgsfield__tiktok_post", ClasseHiggsfield::Vietato},
        {"mcp__higgsfield__delete_asset", ClasseHiggsfield::Vietato},
        {"mcp__higgsfield__get_delete_x", ClasseHiggsfield::Libero},
        {"mcp__higgsfield__scene_builder_3d_get_scene", ClasseHiggsfield::Libero},
        {"mcp__higgsfield__scene_builder_3d_run_python", ClasseHiggsfield::Vietato},
        {"mcp__higgsfield__BALANCE", ClasseHiggsfield::Libero},
        {"get_x", ClasseHiggsfield::Libero},  // a name without "__" is judged whole
        {"mcp__higgsfield__", ClasseHiggsfield::Crediti},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(classe_higgsfield(caso.nome), caso.classe);
    }
    EXPECT_EQ(parola_classe(ClasseHiggsfield::Vietato), "vietato");
    EXPECT_EQ(parola_classe(ClasseHiggsfield::Libero), "libero");
    EXPECT_EQ(parola_classe(ClasseHiggsfield::Crediti), "crediti");
}

}  // namespace
}  // namespace vrk::chat::regole
