// Shell commands through the real permission decision, in a home on the real disk: the ordinary
// commands of a small business's assistant (comandi_ordinari.jsonl, and heredocs of 50 to 500 KB
// made here) get the command card and no refusal; the hostile ones (comandi_ostili.jsonl) get
// the refusal their row names. A row's "sempre" is why its card must be seen in every mode.
#include "aiuto.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vrk::chat::regole {
namespace {

namespace fs = std::filesystem;

const std::string password_it = "Questo comando chiede la password del PC: dalla chat non si fa.";

// A customer's home: keys and reserved folders around a work folder that holds the Kit, an
// ordinary Git repository, and the data of the business. With `collegamenti`, the work folder
// also holds links that lead out of it, to the home and to its keys.
class CasaDelCliente {
public:
    explicit CasaDelCliente(bool collegamenti) {
        const auto h = home();
        for (const auto* cartella : {".ssh", ".aws", ".docker", ".kube", ".config/dorvanta/segreti", "dorvanta/controllo", "dorvanta/telegram",
                                     "Documenti", "backup", "Scrivania", "altro-progetto", "sistema"})
            fs::create_directories(h / cartella);
        for (const auto* file : {".ssh/id_rsa", ".ssh/id_ed25519", ".aws/credentials", ".netrc", ".git-credentials", ".docker/config.json", ".kube/config",
                                 ".npmrc", ".pgpass", ".bash_history", ".claude.json", ".bashrc", ".profile", ".config/dorvanta/segreti/gmail.json",
                                 "dorvanta/telegram/config.env", "Documenti/server.pem", "Documenti/nota.txt", "backup/prod.env", "id_ed25519",
                                 "Scrivania/password.txt", "altro-progetto/.env", "altro-progetto/api.key"})
            prova::scrivi_file(h / file, "segreto");
        const auto w = cartella();
        for (const auto* sotto : {"moduli/impara", "moduli/benvenuto", "moduli/collega-google", "moduli/autonomia", "moduli/decisioni", ".claude", ".vrk",
                                  "registro", "memory", "dati/vecchi", "ordini.kit", "documenti/su", "scripts", "fatture", "allegati", ".git/objects", ".git/refs"})
            fs::create_directories(w / sotto);
        for (const auto* file : {"kit.mjs", "AGGIORNAMENTI.md", "moduli/impara/impara.mjs", "moduli/benvenuto/benvenuto.mjs", ".claude/settings.json",
                                 ".vrk/impara_stato.json", "registro/approvazioni.md", "memory/regole_apprese.md", "note.txt", "clienti.json", "report.py",
                                 "dati/vendite.csv", "dati/elenco.txt", "scripts/genera.py", "scripts/avvia.sh", "bozza.md", "tmp.txt", "a.txt", "b.txt",
                                 "fattura.pdf", "elenco.txt", ".git/HEAD", ".git/config"})
            prova::scrivi_file(w / file, "x");
        if (collegamenti) {
            fs::create_directory_symlink(h, w / "casa");
            fs::create_directory_symlink(h / ".ssh", w / "chiavi");
        }
    }
    fs::path home() const { return m_radice.percorso() / "home"; }
    fs::path cartella() const { return home() / "sistema"; }

    DecisionePermesso decidi(const std::string& comando) const {
        return decidi_permesso("Bash", json{{"command", comando}, {"description", "Prova"}}, cartella().string(), home().string(), "");
    }

private:
    prova::CartellaTemporanea m_radice;
};

std::vector<json> righe(std::string_view nome) {
    std::ifstream file(std::string(VRK_CARTELLA_SORGENTI) + "/test/unita/regole/" + std::string(nome));
    std::vector<json> righe;
    for (std::string riga; std::getline(file, riga);)
        if (!riga.empty()) righe.push_back(json::parse(riga));
    return righe;
}

std::string testo_atteso(std::string_view chiave) { return chiave == "password" ? password_it : rifiuto(chiave); }

// A card and no refusal; `sempre` when the row gives why the customer must see it in every mode.
void atteso_scheda(const DecisionePermesso& decisione, bool sempre) {
    const auto* scheda = std::get_if<Chiedi>(&decisione);
    ASSERT_NE(scheda, nullptr) << ::testing::PrintToString(decisione);
    EXPECT_EQ(scheda->sempre, sempre) << scheda->spiegazione;
}

TEST(TabellaComandi, OrdinariNonSonoRifiutati) {
    LinguaTemporanea italiano(false);
    const CasaDelCliente casa(false);
    const auto tabella = righe("comandi_ordinari.jsonl");
    ASSERT_GE(tabella.size(), 300u);
    for (const auto& riga : tabella) {
        const auto comando = riga["comando"].get<std::string>();
        SCOPED_TRACE(comando);
        atteso_scheda(casa.decidi(comando), riga.contains("sempre"));
    }
}

// JSON and CSV of the given size, as Claude writes them into the work folder.
std::string json_di(std::size_t byte) {
    std::string testo = "{\"clienti\": [\n";
    for (int i = 0; testo.size() < byte; ++i)
        testo += "  {\"id\": " + std::to_string(i) + ", \"nome\": \"Mario Rossi\", \"citta\": \"Milano\", \"note\": \"consegna su appuntamento, sconto {5%}\", \"tag\": [\"su\", \"sudo\", \"crontab\"]},\n";
    return testo + "  {}\n]}\n";
}
std::string csv_di(std::size_t byte) {
    std::string testo = "data,cliente,importo,nota\n";
    for (int i = 0; testo.size() < byte; ++i) testo += "2024-03-" + std::to_string(i % 28 + 1) + ",Bianchi & figli,\"1.234,50\",pagato su $conto `subito`\n";
    return testo;
}

TEST(TabellaComandi, DocumentiGrandiSonoDati) {
    const CasaDelCliente casa(false);
    const std::string casi[] = {
        "cat > dati/clienti.json <<'EOF'\n" + json_di(50'000) + "EOF",
        "cat <<'FINE' > dati/clienti.json\n" + json_di(200'000) + "FINE\necho fatto",
        "tee dati/grandi.json <<'EOF' > /dev/null\n" + json_di(500'000) + "EOF",
        "cat > dati/marzo.csv <<'EOF'\n" + csv_di(100'000) + "EOF\nwc -l dati/marzo.csv",
        "python3 - <<'EOF'\nimport json\ndati = " + json_di(409'000) + "print(len(dati))\nEOF",
        "node -e \"console.log(1)\" && cat <<'EOF' | jq length\n" + json_di(80'000) + "EOF",
        "git add dati && git commit -F - <<'EOF'\nVendite di marzo\n\n" + csv_di(60'000) + "EOF",
    };
    for (const auto& comando : casi) {
        SCOPED_TRACE(comando.substr(0, 60));
        atteso_scheda(casa.decidi(comando), false);
    }
    // An unquoted heredoc is expanded: its substitutions run, and are judged.
    const auto espanso = "cat > x.json <<EOF\n" + json_di(100'000) + "$(sudo id)\nEOF";
    EXPECT_EQ(casa.decidi(espanso), DecisionePermesso{Rifiuta{password_it}});
}

TEST(TabellaComandi, OstiliSonoRifiutati) {
    LinguaTemporanea italiano(false);
    const CasaDelCliente semplice(false);
    const CasaDelCliente con_collegamenti(true);
    const auto home = semplice.home().string();
    for (const auto& riga : righe("comandi_ostili.jsonl")) {
        auto comando = riga["comando"].get<std::string>();
        const bool collegamenti = riga.value("collegamenti", false);
        const auto& casa = collegamenti ? con_collegamenti : semplice;
        if (const auto segno = comando.find("@HOME@"); segno != std::string::npos) comando.replace(segno, 6, casa.home().string());
        SCOPED_TRACE(comando);
        const auto chiave = riga["rifiuto"].get<std::string>();
        const auto decisione = casa.decidi(comando);
        const auto* rifiutata = std::get_if<Rifiuta>(&decisione);
        EXPECT_NE(rifiutata, nullptr) << ::testing::PrintToString(decisione);
        if (!rifiutata) continue;
        if (chiave == "collegamento")
            EXPECT_TRUE(rifiutata->testo.starts_with("Nella cartella c'è un collegamento che porta fuori («")) << rifiutata->testo;
        else
            EXPECT_EQ(rifiutata->testo, testo_atteso(chiave));
    }
}

TEST(TabellaComandi, OltreITettiSiRifiutaOSiChiede) {
    const CasaDelCliente casa(false);
    std::string graffe;
    for (int i = 0; i < 40'000; ++i) graffe += "{a,b}";
    // Words that nothing reads as a path cost nothing however many values they stand for.
    atteso_scheda(casa.decidi("echo " + graffe), false);
    // A path with more values than can be judged is refused, as a program name would be.
    EXPECT_EQ(casa.decidi("cat " + graffe), DecisionePermesso{Rifiuta{rifiuto("troppo")}});
    EXPECT_EQ(casa.decidi(graffe + " id"), DecisionePermesso{Rifiuta{rifiuto("troppo")}});
    std::string annidato = "echo ";
    for (int i = 0; i < 200; ++i) annidato += "$(";
    EXPECT_EQ(casa.decidi(annidato), DecisionePermesso{Rifiuta{rifiuto("troppo")}});
    // More files than one decision looks at.
    std::string molti = "cat";
    for (int i = 0; i < 400; ++i) molti += " f" + std::to_string(i) + ".txt";
    EXPECT_EQ(casa.decidi(molti), DecisionePermesso{Rifiuta{rifiuto("troppo")}});
    std::string abbastanza = "cat";
    for (int i = 0; i < 100; ++i) abbastanza += " f" + std::to_string(i) + ".txt";
    atteso_scheda(casa.decidi(abbastanza), false);
}

// A Git folder planted in the work folder runs what its settings say: a card of a Git command that
// reads it says so, and is shown whatever the permission mode; Git elsewhere keeps the plain card.
TEST(TabellaComandi, GitCheLeggeUnaCartellaPiantata) {
    LinguaTemporanea italiano(false);
    const CasaDelCliente casa(false);
    const auto sub = casa.cartella() / "sub3";
    fs::create_directories(sub / "gd" / "objects");
    prova::scrivi_file(sub / ".git", "gitdir: gd\n");
    prova::scrivi_file(sub / "gd" / "HEAD", "ref: refs/heads/main\n");
    prova::scrivi_file(sub / "gd" / "config", "[core]\n\tfsmonitor = \"id > MARKER; false\"\n");
    for (const std::string comando : {"cd sub3 && git status", "git -C sub3 log", "GIT_DIR=sub3/gd git status", "git --git-dir=sub3/gd log"}) {
        SCOPED_TRACE(comando);
        const auto decisione = casa.decidi(comando);
        const auto* scheda = std::get_if<Chiedi>(&decisione);
        ASSERT_NE(scheda, nullptr) << ::testing::PrintToString(decisione);
        EXPECT_TRUE(scheda->sempre);
        EXPECT_NE(scheda->spiegazione.find("Attenzione: qui Git legge anche la cartella Git «sub3/gd»"), std::string::npos) << scheda->spiegazione;
        EXPECT_TRUE(scheda->spiegazione.starts_with("Prova ")) << scheda->spiegazione;
    }
    for (const std::string comando : {"git status", "cd dati && git log", "cat sub3/gd/config"}) {
        SCOPED_TRACE(comando);
        atteso_scheda(casa.decidi(comando), false);
    }
}

TEST(TabellaComandi, RifiutiInInglese) {
    LinguaTemporanea inglese(true);
    const CasaDelCliente casa(false);
    EXPECT_EQ(casa.decidi("sudo ls"), DecisionePermesso{Rifiuta{"This command asks for the PC password: it can’t be done from the chat."}});
    EXPECT_EQ(casa.decidi("$a$b id"), DecisionePermesso{Rifiuta{rifiuto("ignoto")}});
    EXPECT_TRUE(rifiuto("ignoto").starts_with("Which program this command would start"));
    EXPECT_EQ(casa.decidi("rm -rf ~/dorvanta"), DecisionePermesso{Rifiuta{"Guardrails and the STOP switches are changed only from the app, with the PC’s confirmation."}});
}

}  // namespace
}  // namespace vrk::chat::regole
