// The write target rules in the POSIX flavour, on the real disk.
#include "aiuto.hpp"
#include "albero.hpp"

#include "app/chat/regole/scrittura.hpp"

#include <gtest/gtest.h>

namespace vrk::chat::regole {
namespace {

const std::string titolo_fuori = "Claude vuole scrivere un file fuori dalla cartella del tuo sistema";
const std::string spiegazione_fuori = "Di solito lavora solo nella cartella del sistema: dì di sì solo se gliel'hai chiesto tu.";

DecisionePermesso fuori(std::string comando) { return Chiedi{titolo_fuori, spiegazione_fuori, std::move(comando)}; }
DecisionePermesso irrisolvibile(std::string comando) {
    return Chiedi{"Claude vuole scrivere un file", "Non riesco a capire dove finisce il file: decidi tu.", std::move(comando)};
}
DecisionePermesso rifiutata(std::string_view chiave) { return Rifiuta{rifiuto(chiave)}; }

TEST(ScritturaPosix, SulDisco) {
    Albero albero;
    struct Caso {
        std::string percorso;
        DecisionePermesso atteso;
    };
    const Caso casi[] = {
        {"note.txt", Consenti{}},
        {albero.in_cartella("dati/note.txt"), Consenti{}},
        {"note.txt:nascosto", Consenti{}},  // a colon or a final dot is an ordinary name here
        {"nota.", Consenti{}},
        {".claude/skills/mia-x/SKILL.md", Chiedi{"Claude vuole salvare una tua skill", "È un file di istruzioni tuo: Claude lo seguirà quando lo richiami. Dì di sì se gliel'hai chiesto tu.", ".claude/skills/mia-x/SKILL.md\n\nx", true}},
        {".claude/hooks/x.sh", rifiutata("claude")},
        {"registro/approvazioni.md", rifiutata("registro")},
        {"ssh/authorized_keys", rifiutata("riservata")},  // the link leads into ~/.ssh
        {"chiave", rifiutata("riservata")},
        {"rotto", irrisolvibile("rotto")},                // dangling: a write would land who knows where
        {"giro/x.txt", irrisolvibile("giro/x.txt")},
        {"../fuori.txt", fuori("~/fuori.txt")},
        {"~/fuori.txt", fuori("~/fuori.txt")},
        {albero.in_home("Documenti/nota.txt"), fuori("~/Documenti/nota.txt")},
        {albero.in_home("Documenti/.nascosto/f.txt"), fuori("~/Documenti/.nascosto/f.txt")},
        {albero.in_home(".bashrc"), rifiutata("riservata")},
        {albero.in_home(".local/share/x"), rifiutata("riservata")},
        {albero.in_home(".gnupg/x"), rifiutata("riservata")},
        {albero.in_home(".config/powershell/profile.ps1"), rifiutata("riservata")},
        {albero.in_home(".config/dorvanta/segreti/x.json"), rifiutata("chiavi")},
        {albero.in_home("dorvanta/controllo/STOP"), rifiutata("freni")},
        {albero.in_home("dorvanta/collegamenti/google/personalizzati/a.json"), Consenti{}},
        {albero.in_home(".claude/projects/abc/memory/note.md"), Consenti{}},
        {albero.in_home(".claude/projects/abc/note.md"), rifiutata("riservata")},
        {"/etc/cron.d/x", rifiutata("riservata")},
        {"/usr/local/bin/x", rifiutata("riservata")},
        {"/vrk-nessuna-cartella/x", fuori("/vrk-nessuna-cartella/x")},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.percorso);
        EXPECT_EQ(decidi_scrittura("Write", json{{"file_path", caso.percorso}, {"content", "x"}}, albero.cartella(), albero.home()),
                  caso.atteso);
    }
}

TEST(ScritturaPosix, CartellaIrrisolvibile) {
    Albero albero;
    const auto cartella = albero.in_cartella("rotto");
    EXPECT_EQ(decidi_scrittura("Write", json{{"file_path", "a.txt"}}, cartella, albero.home()), irrisolvibile("a.txt"));
}

TEST(ScritturaPosix, PermessiLocali) {
    Albero albero;
    prova::scrivi_file(albero.in_cartella(".claude/settings.local.json"), R"j({"permissions":{"deny":["Bash(rm:*)"]}})j");
    const auto scrivi = [&](std::string contenuto) {
        return decidi_scrittura("Write", json{{"file_path", ".claude/settings.local.json"}, {"content", contenuto}},
                                albero.cartella(), albero.home());
    };
    EXPECT_EQ(scrivi(R"j({"permissions":{"allow":["Bash(git status)"]}})j"), rifiutata("locali"));
    // The command is judged in this folder, where ssh leads to ~/.ssh.
    EXPECT_EQ(scrivi(R"j({"permissions":{"deny":["Bash(rm:*)"],"allow":["Bash(cat ssh/id_ed25519)"]}})j"),
              DecisionePermesso(Rifiuta{"Questo permesso non si salva dalla chat: «Bash(cat ssh/id_ed25519)». Solo comandi precisi a basso rischio; il resto si conferma volta per volta."}));
    EXPECT_EQ(scrivi(R"j({"permissions":{"deny":["Bash(rm:*)"],"allow":["Bash(git status)"]}})j"),
              DecisionePermesso(Chiedi{"Claude vuole salvare dei permessi per questa cartella",
                                       "Per questi comandi Claude non ti chiederà più il permesso, anche nel Terminale. Li togli quando vuoi.",
                                       "Bash(git status)", true}));
}

TEST(ScritturaPosix, RisolviPercorso) {
    Albero albero;
    const auto& disco = disco_locale();
    EXPECT_EQ(posix::risolvi_percorso(albero.in_cartella("ssh/nuova/x"), disco), albero.in_home(".ssh/nuova/x"));
    EXPECT_EQ(posix::risolvi_percorso(albero.in_cartella("a/../b/./c"), disco), albero.in_cartella("b/c"));
    EXPECT_EQ(posix::risolvi_percorso(albero.in_cartella("rotto/x"), disco), std::nullopt);
    EXPECT_EQ(posix::risolvi_percorso("relativo", disco), std::nullopt);
}

TEST(ScritturaPosix, NomiEFile) {
    struct Caso {
        std::string_view testo;
        bool mio, istruzioni;
    };
    const Caso casi[] = {
        {"mia-x", true, false},       {"mia-", false, false},        {"mia-Vendite", false, false},
        {"mia-a_b", false, false},    {"MIA-x", false, false},       {"a.md", false, true},
        {".md", false, true},         {"x.txt", false, true},        {".txt", false, true},
        {"md", false, false},         {"txt", false, false},
        {"SKILL.MD", false, false},   {"mia-0-9", true, false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        EXPECT_EQ(e_nome_mio(caso.testo), caso.mio);
        EXPECT_EQ(e_testo_istruzioni(caso.testo), caso.istruzioni);
    }
    EXPECT_TRUE(e_nome_mio("mia-" + std::string(60, 'a')));
    EXPECT_FALSE(e_nome_mio("mia-" + std::string(61, 'a')));
    EXPECT_EQ(testo_di_os("a\xFF"), "a\xEF\xBF\xBD");
}

}  // namespace
}  // namespace vrk::chat::regole
