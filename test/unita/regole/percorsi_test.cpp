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
const std::string riservata = "Questa cartella è riservata (impostazioni del PC, chiavi o freni): dalla chat non si scrive.";
const std::string piu_nomi = "Questo file ha anche un altro nome su questo computer (un collegamento fisso): scrivendolo cambierei anche l'altro, quindi dalla chat non si scrive.";
const std::string titolo_automatico = "Claude vuole scrivere un file che un programma esegue da solo";
const std::string chiusura = " Dì di sì solo se gliel'hai chiesto tu.";
const std::string mcp = "È l'elenco dei server che Claude Code avvia da solo quando si apre la chat in questa cartella: un comando scritto qui girerebbe con i tuoi permessi.";
const std::string hook = "È un comando che Git esegue da solo, a ogni commit, push o cambio di ramo.";
const std::string config_git = "Sono le impostazioni di Git di questo progetto: possono far eseguire a Git dei comandi da solo (hook, filtri, editor).";
const std::string envrc = "direnv lo esegue da solo ogni volta che si entra in questa cartella dal terminale.";
const std::string npmrc = "npm lo segue da solo a ogni comando in questa cartella: può cambiare da dove arrivano i pacchetti e quali comandi partono.";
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
        {"progetto/.git/configurazione", Consenti{}},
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
        bool rifiutato;
    };
    const Caso casi[] = {
        {{{"pattern", "~/.s?h/*"}}, true},
        {{{"pattern", "{~/.ssh,/x}/*"}}, true},
        {{{"pattern", "**/id_rsa"}, {"path", albero.home()}}, true},
        {{{"pattern", "**/*.txt"}, {"path", albero.home()}}, true},
        {{{"pattern", "~/.[s]SH/x"}}, true},
        {{{"pattern", "~/.{a..z}sh/*"}}, true},
        {{{"pattern", "~/@(.ssh|x)/*"}}, true},
        {{{"pattern", "~/dorvanta/*/config.env"}}, true},
        {{{"pattern", "*/../.ssh/*"}}, true},
        {{{"pattern", "{a,b,c,d,e}{a,b,c,d,e}{a,b,c,d,e}/*"}, {"path", albero.home()}}, true},  // too many to judge
        {{{"pattern", ".ssh/*"}, {"path", albero.home()}}, true},
        {{{"pattern", "~/*.txt"}}, false},
        {{{"pattern", "~/Documenti/**/*.txt"}}, false},
        {{{"pattern", "~/dorvanta/collegamenti/*"}}, false},
        {{{"pattern", "~/.s[!s]h/*"}}, false},
        {{{"pattern", "src/**/*.cpp"}}, false},
    };
    for (const auto& caso : casi) {
        for (std::string_view stop : {"", "tutto"}) {
            SCOPED_TRACE(caso.ingresso.dump() + " stop=" + std::string(stop));
            const auto atteso = caso.rifiutato ? DecisionePermesso(Rifiuta{lettura}) : DecisionePermesso(Consenti{});
            EXPECT_EQ(decidi_permesso("Glob", caso.ingresso, albero.cartella(), albero.home(), stop), atteso);
        }
    }
    EXPECT_EQ(espandi_graffe("{a,{b,c}}x", 8), (std::vector<std::string>{"ax", "bx", "cx"}));
    EXPECT_EQ(espandi_graffe("{a,b}{c,d}", 3), std::nullopt);
}

}  // namespace
}  // namespace vrk::chat::regole
