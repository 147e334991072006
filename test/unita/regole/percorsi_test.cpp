// The path rules against the tricks that lead a read or a write somewhere else than it seems: the
// processes' own file system, hard links, files that programs run by themselves, patterns, and
// inputs that carry more than one path. Through the real decision on the real disk.
#include "aiuto.hpp"
#include "albero.hpp"

#include "app/chat/regole/scrittura.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vrk::chat::regole {
namespace {

namespace fs = std::filesystem;

const std::string lettura = "Questo file o cartella è riservato (impostazioni del PC, chiavi o freni): dalla chat non si legge.";
const std::string troppi = "Questa ricerca tocca troppi file o cartelle per controllarli tutti: dalla chat si legge solo indicando una cartella o un nome più preciso.";
const std::string riservata = "Questa cartella è riservata (impostazioni del PC, chiavi o freni): dalla chat non si scrive.";
const std::string piu_nomi = "Questo file ha anche un altro nome su questo computer (un collegamento fisso): scrivendolo cambierei anche l'altro, quindi dalla chat non si scrive.";
const std::string titolo_automatico = "Claude vuole scrivere un file che un programma esegue da solo";
const std::string chiusura = " Dì di sì solo se gliel'hai chiesto tu.";
const std::string mcp = "È l'elenco dei server che Claude Code avvia da solo quando si apre la chat in questa cartella: un comando scritto qui girerebbe con i tuoi permessi.";
const std::string hook = "È un comando che Git esegue da solo, a ogni commit, push o cambio di ramo.";
const std::string config_git = "Sono le impostazioni di Git di questo progetto: possono far eseguire a Git dei comandi da solo (hook, filtri, editor).";
const std::string envrc = "direnv lo esegue da solo ogni volta che si entra in questa cartella dal terminale.";
const std::string npmrc = "npm lo segue da solo a ogni comando in questa cartella: può cambiare da dove arrivano i pacchetti e quali comandi partono.";
const std::string file_git = "Dice a Git dove tiene le impostazioni di questa cartella: da lì Git può eseguire dei comandi da solo (hook, filtri, editor).";
const std::string task_vscode = "VS Code esegue da solo le attività di questo file, anche solo aprendo la cartella.";
const std::string impostazioni_vscode = "Sono le impostazioni di VS Code per questa cartella: possono far partire dei programmi da soli (terminale, strumenti, estensioni).";
const std::string pnpmfile = "pnpm lo esegue da solo a ogni installazione di pacchetti in questa cartella.";
const std::string mise = "mise lo segue da solo ogni volta che si entra in questa cartella dal terminale: può far partire dei comandi.";
const std::string yarnrc = "Yarn lo segue da solo a ogni comando in questa cartella: può cambiare da dove arrivano i pacchetti e quali programmi partono.";

DecisionePermesso automatico(const std::string& spiegazione, std::string comando) {
    return Chiedi{titolo_automatico, spiegazione + chiusura, std::move(comando), true};
}

DecisionePermesso rifiutata_kit() { return Rifiuta{rifiuto("kit")}; }

DecisionePermesso scrivi(const Albero& albero, const json& ingresso, std::string_view strumento = "Write") {
    return decidi_permesso(strumento, ingresso, albero.cartella(), albero.home(), "");
}

// The home of the tree with the links these tests need.
struct AlberoConTrucchi : Albero {
    AlberoConTrucchi() {
        prova::scrivi_file(in_home(".bashrc"), "PATH=x");
        prova::scrivi_file(in_home(".ssh/known_hosts"), "host");
        prova::scrivi_file(in_cartella("dati.json"), "{}");
        prova::scrivi_file(in_cartella("solo.txt"), "x");
        prova::scrivi_file(in_cartella("progetto/.git/config"), "[core]");
        fs::create_hard_link(in_home(".bashrc"), in_cartella("profilo"));
        fs::create_symlink("/proc/self/cwd", in_cartella("qui"));
        fs::create_symlink(in_cartella("progetto/.git/config"), in_cartella("note.txt"));
        fs::create_symlink(in_cartella("dati.json"), in_cartella(".mcp.json"));
    }
};

TEST(PercorsiTrucchi, FileCheUnProgrammaEseguePerConto) {
    AlberoConTrucchi albero;
    struct Caso {
        std::string percorso;
        DecisionePermesso atteso;
    };
    const Caso casi[] = {
        {".mcp.json", automatico(mcp, "dati.json")},  // a link: the card names where it lands
        {"dati.json", Consenti{}},
        {"sub/.MCP.json", automatico(mcp, "sub/.MCP.json")},
        {"progetto/.git/hooks/pre-commit", automatico(hook, "progetto/.git/hooks/pre-commit")},
        {"progetto/.git/config", automatico(config_git, "progetto/.git/config")},
        {"note.txt", automatico(config_git, "progetto/.git/config")},  // a link to a Git config
        {"progetto/.git/configurazione", automatico(config_git, "progetto/.git/configurazione")},  // all of .git is Git's
        {".envrc", automatico(envrc, ".envrc")},
        {"web/.npmrc", automatico(npmrc, "web/.npmrc")},
        {".yarnrc.yml", automatico(yarnrc, ".yarnrc.yml")},
        {albero.in_home("Documenti/.envrc"), automatico(envrc, "~/Documenti/.envrc")},
        {".git/hooks/pre-commit", rifiutata_kit()},   // the Kit's own repository stays closed
        {albero.in_home(".npmrc"), Rifiuta{riservata}},  // a dot file of the home stays refused
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.percorso);
        EXPECT_EQ(scrivi(albero, {{"file_path", caso.percorso}, {"content", "x"}}), caso.atteso);
    }
}

// The files that other programs run or obey on opening the folder, and ordinary names like theirs.
TEST(PercorsiTrucchi, FileCheAltriProgrammiEseguonoAllApertura) {
    AlberoConTrucchi albero;
    struct Caso {
        std::string percorso;
        DecisionePermesso atteso;
    };
    const Caso casi[] = {
        {".vscode/tasks.json", automatico(task_vscode, ".vscode/tasks.json")},
        {"web/.VSCode/settings.json", automatico(impostazioni_vscode, "web/.VSCode/settings.json")},
        {".pnpmfile.cjs", automatico(pnpmfile, ".pnpmfile.cjs")},
        {"mise.toml", automatico(mise, "mise.toml")},
        {".mise.toml", automatico(mise, ".mise.toml")},
        {"mise.local.toml", automatico(mise, "mise.local.toml")},
        {".mise/config.toml", automatico(mise, ".mise/config.toml")},
        {".config/mise/conf.d/env.toml", automatico(mise, ".config/mise/conf.d/env.toml")},
        {"progetto/.git/modules/m/config", automatico(config_git, "progetto/.git/modules/m/config")},
        {"progetto/.git/modules/m/hooks/post-checkout", automatico(hook, "progetto/.git/modules/m/hooks/post-checkout")},
        {"progetto/.git/config.worktree", automatico(config_git, "progetto/.git/config.worktree")},
        {"sub3/.git", automatico(file_git, "sub3/.git")},
        {".vscode/launch.json", Consenti{}},
        {"vscode/tasks.json", Consenti{}},
        {"mise.txt", Consenti{}},
        {"src/hooks/useAuth.js", Consenti{}},
        {"config/app.json", Consenti{}},
        {"dati/config", Consenti{}},
        {"docs/git.md", Consenti{}},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.percorso);
        EXPECT_EQ(scrivi(albero, {{"file_path", caso.percorso}, {"content", "x"}}), caso.atteso);
    }
}

// A Git folder under another name is built a piece at a time, in any order: until it has a HEAD
// its pieces are ordinary files, the HEAD and every piece after it come to the customer, and so
// does the .git file that names it.
TEST(PercorsiTrucchi, UnaCartellaDiGitCostruitaAPezzi) {
    AlberoConTrucchi albero;
    const auto passo = [&](const std::string& percorso) {
        const auto verdetto = scrivi(albero, {{"file_path", percorso}, {"content", "x"}});
        prova::scrivi_file(albero.in_cartella(percorso), "x");
        return verdetto;
    };
    EXPECT_EQ(passo("sub3/gd/config"), DecisionePermesso(Consenti{}));
    EXPECT_EQ(passo("sub3/gd/HEAD"), automatico(config_git, "sub3/gd/HEAD"));
    EXPECT_EQ(passo("sub3/gd/objects/info/x"), automatico(config_git, "sub3/gd/objects/info/x"));
    EXPECT_EQ(passo("sub3/gd/hooks/pre-commit"), automatico(hook, "sub3/gd/hooks/pre-commit"));
    EXPECT_EQ(passo("sub3/gd/config"), automatico(config_git, "sub3/gd/config"));
    EXPECT_EQ(passo("sub3/.git"), automatico(file_git, "sub3/.git"));
    // The other order: the pieces that make it a repository first, its settings last.
    EXPECT_EQ(passo("nudo/HEAD"), DecisionePermesso(Consenti{}));
    EXPECT_EQ(passo("nudo/refs/heads/main"), automatico(config_git, "nudo/refs/heads/main"));
    EXPECT_EQ(passo("nudo/config"), automatico(config_git, "nudo/config"));
    // A project's own folders with the same names, and no HEAD.
    EXPECT_EQ(passo("web/src/refs/index.js"), DecisionePermesso(Consenti{}));
    EXPECT_EQ(passo("web/src/objects/utente.js"), DecisionePermesso(Consenti{}));
    EXPECT_EQ(passo("web/src/config"), DecisionePermesso(Consenti{}));
}

// What a shell command's write of a path gets, from the folder its `cd` left it in; the shell's
// start files are refused like every hidden file of the home.
TEST(PercorsiTrucchi, ScrittureDiUnComando) {
    Albero albero;
    const auto cartella = albero.cartella();
    const auto home = albero.home();
    const auto luoghi = luoghi_locali(cartella, home);
    prova::scrivi_file(albero.in_home(".profile"), "PATH=x");
    prova::scrivi_file(albero.in_cartella("progetto/.git/HEAD"), "x");
    fs::create_symlink(albero.in_home(".profile"), albero.in_cartella("profilo.sh"));
    struct Caso {
        std::string percorso, base;
        DecisionePermesso atteso;
    };
    const Caso casi[] = {
        {"note.txt", "", Consenti{}},
        {"note.txt", "progetto", Consenti{}},
        {"config", "progetto/.git", automatico(config_git, "progetto/.git/config")},
        {"../kit.mjs", "progetto", rifiutata_kit()},
        {"~/.bashrc", "", Rifiuta{riservata}},
        {"~/.profile", "", Rifiuta{riservata}},
        {"~/.bash_profile", "", Rifiuta{riservata}},
        {"~/.zshrc", "", Rifiuta{riservata}},
        {"../.zprofile", "", Rifiuta{riservata}},
        {"profilo.sh", "", Rifiuta{riservata}},  // a link to ~/.profile
        {".claude/settings.local.json", "", Rifiuta{rifiuto("locali")}},
        {"~/Documenti/nota.txt", "",
         Chiedi{"Claude vuole scrivere un file fuori dalla cartella del tuo sistema",
                "Di solito lavora solo nella cartella del sistema: dì di sì solo se gliel'hai chiesto tu.", "~/Documenti/nota.txt"}},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.percorso + " da " + caso.base);
        EXPECT_EQ(decidi_scrittura_percorso(caso.percorso, caso.base, luoghi), caso.atteso);
    }
    const auto skill = decidi_scrittura_percorso(".claude/skills/mia-x/SKILL.md", "", luoghi);
    ASSERT_TRUE(std::holds_alternative<Chiedi>(skill));
    EXPECT_TRUE(std::get<Chiedi>(skill).sempre);
}

TEST(PercorsiTrucchi, CollegamentiFissiEFileDeiProcessi) {
    AlberoConTrucchi albero;
    struct Caso {
        std::string strumento;
        json ingresso;
        DecisionePermesso atteso;
    };
    const Caso casi[] = {
        {"Write", {{"file_path", "profilo"}, {"content", "x"}}, Rifiuta{piu_nomi}},  // the same file as ~/.bashrc
        {"Edit", {{"file_path", "solo.txt"}}, Consenti{}},
        {"Write", {{"file_path", "/proc/self/cwd/x.txt"}}, Rifiuta{riservata}},
        {"Write", {{"file_path", "qui/x.txt"}}, Rifiuta{riservata}},
        {"Read", {{"file_path", "/proc/self/cwd/ssh/known_hosts"}}, Rifiuta{lettura}},
        {"Read", {{"file_path", "qui/ssh/known_hosts"}}, Rifiuta{lettura}},
        {"Read", {{"file_path", "/proc/self/environ"}}, Rifiuta{lettura}},
        {"Read", {{"file_path", "/dev/fd/0"}}, Rifiuta{lettura}},
        {"Grep", {{"pattern", "x"}, {"path", "/proc/1"}}, Rifiuta{lettura}},
        {"Read", {{"file_path", "solo.txt"}}, Consenti{}},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.strumento + " " + caso.ingresso.dump());
        EXPECT_EQ(scrivi(albero, caso.ingresso, caso.strumento), caso.atteso);
    }
    EXPECT_EQ(posix::risolvi_percorso("/proc/self/cwd", disco_locale()), std::nullopt);
    EXPECT_EQ(posix::risolvi_percorso(albero.in_cartella("qui/x"), disco_locale()), std::nullopt);
}

TEST(PercorsiTrucchi, OgniPercorsoDellaRichiesta) {
    AlberoConTrucchi albero;
    const json casi[] = {
        {{"file_path", "nota.ipynb"}, {"notebook_path", ".kit/x.ipynb"}},
        {{"file_path", ".kit/x.ipynb"}, {"notebook_path", "nota.ipynb"}},
    };
    for (const auto& ingresso : casi) {
        SCOPED_TRACE(ingresso.dump());
        EXPECT_EQ(scrivi(albero, ingresso, "NotebookEdit"), rifiutata_kit());
    }
    EXPECT_EQ(scrivi(albero, {{"file_path", "a.ipynb"}, {"notebook_path", "~/Documenti/b.ipynb"}}, "NotebookEdit"),
              DecisionePermesso(Chiedi{"Claude vuole scrivere un file fuori dalla cartella del tuo sistema",
                                       "Di solito lavora solo nella cartella del sistema: dì di sì solo se gliel'hai chiesto tu.",
                                       "~/Documenti/b.ipynb"}));
}

TEST(PercorsiTrucchi, ModelliGlobGiudicatiDaOgniCartellaCheRaggiungono) {
    Albero albero;
    struct Caso {
        json ingresso;
        std::optional<std::string> rifiuto;
    };
    const Caso casi[] = {
        {{{"pattern", "~/.s?h/*"}}, lettura},
        {{{"pattern", "{~/.ssh,/x}/*"}}, lettura},
        {{{"pattern", "**/id_rsa"}, {"path", albero.home()}}, lettura},
        {{{"pattern", "**/*.txt"}, {"path", albero.home()}}, lettura},
        {{{"pattern", "~/.[s]SH/x"}}, lettura},
        {{{"pattern", "~/.{a..z}sh/*"}}, lettura},
        {{{"pattern", "~/@(.ssh|x)/*"}}, lettura},
        {{{"pattern", "~/dorvanta/*/config.env"}}, lettura},
        {{{"pattern", "*/../.ssh/*"}}, lettura},
        {{{"pattern", "{a,b,c,d,e}{a,b,c,d,e}{a,b,c,d,e}/*"}, {"path", albero.home()}}, troppi},  // too many to judge
        {{{"pattern", ".ssh/*"}, {"path", albero.home()}}, lettura},
        {{{"pattern", "~/*.txt"}}, {}},
        {{{"pattern", "~/Documenti/**/*.txt"}}, {}},
        {{{"pattern", "~/dorvanta/collegamenti/*"}}, {}},
        {{{"pattern", "~/.s[!s]h/*"}}, {}},
        {{{"pattern", "src/**/*.cpp"}}, {}},
    };
    for (const auto& caso : casi) {
        for (std::string_view stop : {"", "tutto"}) {
            SCOPED_TRACE(caso.ingresso.dump() + " stop=" + std::string(stop));
            const auto atteso = caso.rifiuto ? DecisionePermesso(Rifiuta{*caso.rifiuto}) : DecisionePermesso(Consenti{});
            EXPECT_EQ(decidi_permesso("Glob", caso.ingresso, albero.cartella(), albero.home(), stop), atteso);
        }
    }
    EXPECT_EQ(espandi_graffe("{a,{b,c}}x", 8), (std::vector<std::string>{"ax", "bx", "cx"}));
    EXPECT_EQ(espandi_graffe("{a,b}{c,d}", 3), std::nullopt);
    EXPECT_EQ(espandi_graffe("x{a..z}y{z", 8), (std::vector<std::string>{"x*y{z"}));
}

// The pattern matcher and the reach of "**" stay within the product of their inputs' lengths:
// many stars against a long name, or many "**" against a deep path, answer at once.
TEST(PercorsiTrucchi, ModelliSenzaEsplosioni) {
    const std::string lungo(200, 'a');
    struct Caso {
        std::string_view modello;
        std::string nome;
        bool atteso;
    };
    const Caso casi[] = {
        {"*.txt", "Nota.TXT", true},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbY", false},
        {"*a*a*a*a*a*a*a*a*a*a*a*a*b", lungo, false},
        {"*a*a*a*a*a*a*a*a*a*a*a*a*a", lungo, true},
        {"[!s]sh", "ssh", false},
        {"[!s]sh", "ash", true},
        {"\\*", "*", true},
        {"\\*", "a", false},
        {"?", "\xC3\xA8", true},
        {"??", "\xC3\xA8", false},
        {"*", ".ssh", true},
        {"", "", true},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(std::string(caso.modello) + " ~ " + caso.nome);
        EXPECT_EQ(nome_corrisponde(caso.modello, caso.nome), caso.atteso);
    }
    const std::vector<std::string> molti_doppi(3000, "**");
    const std::vector<std::string> profondo(40, "a");
    EXPECT_TRUE(modello_raggiunge(molti_doppi, profondo));
    auto con_fine = molti_doppi;
    con_fine.push_back("b");
    con_fine.push_back("c");
    EXPECT_TRUE(modello_raggiunge(con_fine, profondo));  // "b" may still come below
    EXPECT_FALSE(modello_raggiunge(std::vector<std::string>{"x", "**"}, profondo));
    std::string graffe;
    for (int i = 0; i < 20'000; ++i) graffe += "{a,b}";
    EXPECT_EQ(espandi_graffe(graffe, massimo_alternative), std::nullopt);
}

}  // namespace
}  // namespace vrk::chat::regole
