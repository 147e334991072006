#include "aiuto.hpp"
#include "albero.hpp"

#include <gtest/gtest.h>

namespace vrk::chat::regole {
namespace {

const std::string titolo_skill = "Claude vuole salvare una tua skill";
const std::string spiegazione_skill = "È un file di istruzioni tuo: Claude lo seguirà quando lo richiami. Dì di sì se gliel'hai chiesto tu.";
const std::string titolo_permessi = "Claude vuole salvare dei permessi per questa cartella";
const std::string spiegazione_permessi = "Per questi comandi Claude non ti chiederà più il permesso, anche nel Terminale. Li togli quando vuoi.";

DecisionePermesso permesso_rifiutato(std::string_view permesso) {
    return Rifiuta{"Questo permesso non si salva dalla chat: «" + std::string(permesso) + "». Solo comandi precisi a basso rischio; il resto si conferma volta per volta."};
}
DecisionePermesso scheda_permessi(std::string comando) { return Chiedi{titolo_permessi, spiegazione_permessi, std::move(comando), true}; }

TEST(Skill, FrontMatter) {
    const auto rifiuto_skill = DecisionePermesso(Rifiuta{rifiuto("skill")});
    struct Caso {
        std::string_view nome;
        json ingresso;
        bool rifiutato;
    };
    const Caso casi[] = {
        {"allowed-tools", {{"content", "---\nname: x\nallowed-tools: Bash\n---\n"}}, true},
        {"Hooks con spazi", {{"content", "---\n  Hooks : x\n"}}, true},
        {"hooksmith", {{"content", "hooksmith: x\n"}}, false},
        {"permission-mode", {{"new_string", "\tpermission-mode:\tauto"}}, true},
        {"allowed_tools", {{"content", "Allowed_Tools:"}}, true},
        {"senza due punti", {{"content", "hooks x: y"}}, false},
        {"MultiEdit", {{"edits", {{{"new_string", "ok"}}, {{"new_string", "a\npermissionMode: auto"}}}}}, true},
        {"MultiEdit innocuo", {{"edits", {{{"new_string", "ok"}}, "x", {{"new_string", 3}}}}}, false},
        // YAML's other ways of writing a key count in the front matter, and only there.
        {"mappa in linea", {{"content", "---\nname: x\nopzioni: {a: 1, hooks: y}\n---\n"}}, true},
        {"chiave esplicita", {{"content", "---\n? hooks\n: y\n---\n"}}, true},
        {"prosa con una virgola", {{"content", "---\nname: mia-vendite\n---\nRicorda, hooks: mai.\n"}}, false},
        {"prosa senza front matter", {{"content", "Usa {stile: breve, hooks: no} nelle risposte.\n"}}, false},
        {"front matter non chiuso", {{"content", "---\nname: x\ntag: [a, {hooks: y}]\n"}}, true},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        const auto decisione = chiedi_salva_skill(".claude/skills/mia-vendite/SKILL.md", caso.ingresso);
        if (caso.rifiutato)
            EXPECT_EQ(decisione, rifiuto_skill);
        else
            EXPECT_TRUE(std::holds_alternative<Chiedi>(decisione));
    }
}

// An edit is judged by the file it leaves: the same text is prose below the front matter and a
// key inside it. Without the current file, where it lands is not known.
TEST(Skill, ModificheGiudicateNelFileCheLasciano) {
    const std::string attuale = "---\nname: mia-vendite\n---\nIstruzioni.\n";
    const json in_prosa = {{"old_string", "Istruzioni."}, {"new_string", "Ricorda, hooks: mai."}};
    const json in_testa = {{"old_string", "name: mia-vendite"}, {"new_string", "name: mia-vendite\nx: {hooks: y}"}};
    const json a_passi = {{"edits", {{{"old_string", "Istruzioni."}, {"new_string", "Testo"}}, {{"old_string", "name:"}, {"new_string", "a: {hooks: 1}\nname:"}}}}};
    const auto rifiutata = DecisionePermesso(Rifiuta{rifiuto("skill")});
    EXPECT_TRUE(std::holds_alternative<Chiedi>(chiedi_salva_skill("s", in_prosa, attuale)));
    EXPECT_EQ(chiedi_salva_skill("s", in_testa, attuale), rifiutata);
    EXPECT_EQ(chiedi_salva_skill("s", a_passi, attuale), rifiutata);
    EXPECT_EQ(chiedi_salva_skill("s", in_prosa), rifiutata);
}

TEST(Skill, Scheda) {
    const json ingresso = {{"content", "# Vendite"}, {"new_string", "riga"}, {"edits", {{{"new_string", "altra"}}}}};
    EXPECT_EQ(chiedi_salva_skill(".claude/commands/mia-report.md", ingresso),
              DecisionePermesso(Chiedi{titolo_skill, spiegazione_skill, ".claude/commands/mia-report.md\n\n# Vendite\nriga\naltra", true}));
    const auto lunga = chiedi_salva_skill("x", json{{"content", std::string(700, 'a')}});
    EXPECT_EQ(std::get<Chiedi>(lunga).comando, "x\n\n" + std::string(600, 'a'));
}

TEST(PermessiLocali, Modifiche) {
    const std::string attuale = R"j({"env":{"A":"1"},"permissions":{"allow":["Bash(ls -la)"],"deny":["Bash(rm:*)"],"ask":["Bash(git push:*)"],"defaultMode":"default"}})j";
    const auto scrivi = [](std::string contenuto) { return json{{"content", std::move(contenuto)}}; };
    struct Caso {
        std::string_view nome;
        std::string_view attuale;
        std::string strumento;
        json ingresso;
        DecisionePermesso atteso;
    };
    const auto locali = DecisionePermesso(Rifiuta{rifiuto("locali")});
    const Caso casi[] = {
        {"file mancante", "", "Write", scrivi(R"j({"permissions":{"allow":["Bash(git status)"]}})j"), scheda_permessi("Bash(git status)")},
        {"solo spazi", "  \n", "Write", scrivi(R"j({"permissions":{"allow":["Bash(git status)","mcp__posta__list_messages"]}})j"),
         scheda_permessi("Bash(git status)\nmcp__posta__list_messages")},
        {"git push", "", "Write", scrivi(R"j({"permissions":{"allow":["Bash(git push)"]}})j"), permesso_rifiutato("Bash(git push)")},
        {"npm install", "", "Write", scrivi(R"j({"permissions":{"allow":["Bash(git status)","Bash(npm install)"]}})j"), permesso_rifiutato("Bash(npm install)")},
        {"invio mcp", "", "Write", scrivi(R"j({"permissions":{"allow":["mcp__posta__send_message"]}})j"), permesso_rifiutato("mcp__posta__send_message")},
        {"asterisco mcp", "", "Write", scrivi(R"j({"permissions":{"allow":["mcp__posta__*"]}})j"), permesso_rifiutato("mcp__posta__*")},
        {"corto", "", "Write", scrivi(R"j({"permissions":{"allow":["Read"]}})j"), permesso_rifiutato("Read")},
        {"Bash vuoto", "", "Write", scrivi(R"j({"permissions":{"allow":["Bash()"]}})j"), permesso_rifiutato("Bash()")},
        {"solo deny", attuale, "Edit", {{"old_string", R"j("deny":["Bash(rm:*)"])j"}, {"new_string", R"j("deny":["Bash(rm:*)","Bash(curl:*)"])j"}}, Consenti{}},
        {"togli un permesso", attuale, "Edit", {{"old_string", R"j("allow":["Bash(ls -la)"])j"}, {"new_string", R"j("allow":[])j"}}, Consenti{}},
        {"togli deny", attuale, "Edit", {{"old_string", R"j("Bash(rm:*)")j"}, {"new_string", R"j("Bash(rmdir:*)")j"}}, locali},
        {"togli ask", attuale, "Edit", {{"old_string", R"j("ask":["Bash(git push:*)"])j"}, {"new_string", R"j("ask":[])j"}}, locali},
        {"cambia env", attuale, "Edit", {{"old_string", R"j("A":"1")j"}, {"new_string", R"j("A":"2")j"}}, locali},
        {"aggiunge hooks", attuale, "Edit", {{"old_string", R"j({"env")j"}, {"new_string", R"j({"hooks":{},"env")j"}}, locali},
        {"cambia defaultMode", attuale, "Edit", {{"old_string", R"j("default")j"}, {"new_string", R"j("bypassPermissions")j"}}, locali},
        {"old_string assente", attuale, "Edit", {{"old_string", "nessuno"}, {"new_string", "x"}}, locali},
        {"old_string vuoto", attuale, "Edit", {{"old_string", ""}, {"new_string", "x"}}, locali},
        {"file con un array", "[]", "Write", scrivi("{}"), locali},
        {"file non JSON", "{", "Write", scrivi("{}"), locali},
        {"nuovo non oggetto", "", "Write", scrivi("[1]"), locali},
        {"permissions non oggetto", "", "Write", scrivi(R"j({"permissions":[]})j"), locali},
        {"permissions null", attuale, "Write", scrivi(R"j({"env":{"A":"1"},"permissions":null})j"), locali},  // drops the mode and the locks
        {"content mancante", "", "Write", {{"contents", "{}"}}, locali},
        {"altro strumento", "", "NotebookEdit", scrivi("{}"), locali},
        {"MultiEdit", attuale, "MultiEdit",
         {{"edits", {{{"old_string", R"j(["Bash(ls -la)"])j"}, {"new_string", R"j(["Bash(ls -la)","Bash(pwd)"])j"}},
                     {{"old_string", "Bash(pwd)"}, {"new_string", "Bash(git status)"}}}}},
         scheda_permessi("Bash(git status)")},
        {"MultiEdit vuoto", attuale, "MultiEdit", {{"edits", json::array()}}, Consenti{}},
        {"MultiEdit senza edits", attuale, "MultiEdit", json::object(), locali},
        {"MultiEdit con un passo fallito", attuale, "MultiEdit", {{"edits", {{{"old_string", "x y z"}, {"new_string", "a"}}}}}, locali},
    };
    Albero albero;
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(valuta_permessi_locali(caso.attuale, caso.strumento, caso.ingresso, albero.cartella(), albero.home()),
                  caso.atteso);
    }
}

// A permission is judged in the folder it is for: a file named through a link out of it is no
// low-risk read, however plain the command looks.
TEST(PermessiLocali, ComandiGiudicatiNellaCartella) {
    Albero albero;
    std::filesystem::create_symlink(albero.in_home(".ssh"), albero.in_cartella("chiavi"));
    prova::scrivi_file(albero.in_cartella("note.txt"), "x");
    const auto aggiungi = [&](std::string_view permesso) {
        const auto nuovo = json{{"permissions", {{"allow", {permesso}}}}};
        return valuta_permessi_locali("", "Write", json{{"content", nuovo.dump()}}, albero.cartella(), albero.home());
    };
    EXPECT_EQ(aggiungi("Bash(cat chiavi/id_ed25519)"), permesso_rifiutato("Bash(cat chiavi/id_ed25519)"));
    EXPECT_EQ(aggiungi("Bash(cat ssh/id_ed25519)"), permesso_rifiutato("Bash(cat ssh/id_ed25519)"));
    EXPECT_EQ(aggiungi("Bash(cat note.txt)"), scheda_permessi("Bash(cat note.txt)"));
    EXPECT_EQ(aggiungi("Bash(ls -la)"), scheda_permessi("Bash(ls -la)"));
}

TEST(PermessiLocali, ApplicaModifica) {
    EXPECT_EQ(applica_modifica("a-a-a", json{{"old_string", "a"}, {"new_string", "b"}}), "b-a-a");
    EXPECT_EQ(applica_modifica("a-a-a", json{{"old_string", "a"}, {"new_string", "b"}, {"replace_all", true}}), "b-b-b");
    EXPECT_EQ(applica_modifica("a-a-a", json{{"old_string", "a"}, {"new_string", "b"}, {"replace_all", "true"}}), "b-a-a");
    EXPECT_EQ(applica_modifica("a", json{{"old_string", "a"}}), std::nullopt);
    EXPECT_EQ(applica_modifica("a", json("a")), std::nullopt);
}

TEST(PermessiLocali, UgualiTranne) {
    const std::string_view chiavi[] = {"permissions"};
    EXPECT_TRUE(uguali_tranne(json{{"a", 1}, {"permissions", 1}}, json{{"a", 1}}, chiavi));
    EXPECT_FALSE(uguali_tranne(json{{"a", 1}}, json{{"a", 2}}, chiavi));
    EXPECT_FALSE(uguali_tranne(json{{"a", 1}}, json::object(), chiavi));
    EXPECT_FALSE(uguali_tranne(json::object(), json{{"b", nullptr}}, chiavi));
    EXPECT_TRUE(uguali_tranne(json::array({1}), json::object(), chiavi));
    EXPECT_TRUE(uguali_tranne(json{{"permissions", 1}}, json(3), chiavi));
}

}  // namespace
}  // namespace vrk::chat::regole
