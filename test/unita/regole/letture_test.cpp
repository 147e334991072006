// The read rule that the file tools and the shell rules share, on the real disk: the keys and
// settings that a home holds outside its reserved folders, the ordinary reads beside them, and
// patterns judged by every name they match through the work folder's links.
#include "aiuto.hpp"
#include "albero.hpp"

#include "app/chat/regole/percorsi.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vrk::chat::regole {
namespace {

namespace fs = std::filesystem;

const std::string lettura = "Questo file o cartella è riservato (impostazioni del PC, chiavi o freni): dalla chat non si legge.";
const std::string troppi = "Questa ricerca tocca troppi file o cartelle per controllarli tutti: dalla chat si legge solo indicando una cartella o un nome più preciso.";

// A home as a customer's looks: keys and settings of other programs beside the ordinary files,
// a sibling project, and a link in the work folder that leads to the home itself.
struct CasaConChiavi : Albero {
    CasaConChiavi() {
        for (const auto* file : {".netrc", ".git-credentials", ".docker/config.json", ".kube/config", ".npmrc", ".pgpass",
                                 ".bash_history", "Documenti/server.pem", "backup/prod.env", "id_ed25519",
                                 "Scrivania/password.txt", "altro/.env", "altro/api.key", "altro/README.md",
                                 ".aws/credentials", ".claude/CLAUDE.md", ".claude/projects/p/memory/MEMORY.md",
                                 "Documenti/ordini.csv", "Documenti/note/riunione.md"})
            prova::scrivi_file(in_home(file), "x");
        prova::scrivi_file(in_cartella("dati/vendite.csv"), "x");
        prova::scrivi_file(in_cartella("note.md"), "x");
    }
    void con_casa() const { fs::create_symlink(home(), in_cartella("casa")); }
};

std::optional<Rifiuta> leggi(const Albero& albero, std::string_view percorso, Lettura modo = Lettura::Semplice,
                             std::string_view base = "") {
    const auto cartella = albero.cartella();
    const auto home = albero.home();
    const auto luoghi = luoghi_locali(cartella, home);
    return rifiuto_lettura_percorso(percorso, base.empty() ? std::string_view(cartella) : base, luoghi, modo);
}

// Every key that a home keeps by another program's name is shut, whatever the mode; what sits
// beside it stays open.
TEST(Letture, ChiaviDellaCasaEFileOrdinari) {
    CasaConChiavi albero;
    prova::VariabileTemporanea config("XDG_CONFIG_HOME", std::nullopt);
    prova::VariabileTemporanea dati("XDG_DATA_HOME", std::nullopt);
    struct Caso {
        std::string percorso;
        bool rifiutato;
    };
    const Caso casi[] = {
        {"~/.netrc", true},
        {"~/.git-credentials", true},
        {"~/.docker/config.json", true},
        {"~/.kube/config", true},
        {"~/.npmrc", true},
        {"~/.pgpass", true},
        {"~/.bash_history", true},
        {"~/.claude.json", true},
        {"~/Documenti/server.pem", true},
        {"~/backup/prod.env", true},
        {"~/id_ed25519", true},
        {"~/Scrivania/password.txt", true},
        {"../altro/.env", true},
        {albero.in_home("altro/api.key"), true},
        {"~/.docker", true},          // the folder itself: its listing names the keys
        {"~/.claude/CLAUDE.md", true},
        {"chiave", true},             // a link of the work folder to ~/.ssh/id_ed25519
        {"ssh/id_ed25519", true},
        {"/proc/self/environ", true},
        {"/*/*/environ", true},  // every process's environment
        {"/p?oc/1/cmdline", true},
        {"~/Documenti/ordini.csv", false},
        {"~/Documenti", false},
        {"../altro/README.md", false},
        {"~/.claude/projects/p/memory/MEMORY.md", false},  // Claude Code's memory, open to writes too
        {"/etc/hostname", false},
        {".env", false},             // inside the work folder nothing is refused
        {"dati/vendite.csv", false},
        {"rotto", false},            // a dangling link reads nothing
        {"", false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.percorso);
        EXPECT_EQ(leggi(albero, caso.percorso).has_value(), caso.rifiutato);
    }
}

// A recursive read reads every name below its folder: from the home or above it reads the keys.
TEST(Letture, LettureRicorsive) {
    CasaConChiavi albero;
    albero.con_casa();
    struct Caso {
        std::string percorso;
        bool rifiutato;
    };
    const Caso casi[] = {
        {".", false},  // Claude Code's search and grep -r do not follow the links below
        {"dati", false},
        {"~/Documenti", false},
        {"casa", true},
        {"casa/Documenti", false},
        {"~", true},
        {"..", true},
        {"/", true},
        {"~/dorvanta", true},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.percorso);
        EXPECT_EQ(leggi(albero, caso.percorso, Lettura::Ricorsiva).has_value(), caso.rifiutato);
    }
}

// A wildcard is judged by every name it matches on the disk: through a link to the home it
// reaches the keys, even with a wildcard in the link's own name.
TEST(Letture, ModelliAttraversoICollegamenti) {
    CasaConChiavi albero;
    struct Caso {
        std::string percorso;
        bool con_casa, rifiutato;
    };
    const Caso casi[] = {
        {"*/.ssh/id_ed25519", true, true},
        {"c*/.ssh/*", true, true},
        {"ca?a/.aws/credentials", true, true},
        {"[c]asa/.kube/*", true, true},
        {"{casa,dati}/.netrc", true, true},
        {"*/Documenti/*.pem", true, true},
        {"**/*.md", true, true},      // casa/.claude/CLAUDE.md
        {"*/*", true, true},          // casa/.netrc among the rest
        {"*/.ssh/id_ed25519", false, false},
        {"**/*.md", false, false},
        {"*.md", true, false},
        {"dati/*.csv", true, false},
        {"*/Documenti/*.csv", true, false},
        {"c*/Documenti/note/*.md", true, false},
        {"*/nessuno/*", true, false},
    };
    for (const auto& caso : casi) {
        CasaConChiavi locale;
        if (caso.con_casa) locale.con_casa();
        SCOPED_TRACE(caso.percorso + (caso.con_casa ? " (casa -> ~)" : ""));
        EXPECT_EQ(leggi(locale, caso.percorso).has_value(), caso.rifiutato);
    }
    // A command's `cd` moves the folder that relative names are read from.
    albero.con_casa();
    EXPECT_TRUE(leggi(albero, ".ssh/*", Lettura::Semplice, "casa"));
    EXPECT_FALSE(leggi(albero, "*.csv", Lettura::Semplice, "casa/Documenti"));
}

// The application's settings and data folders are shut wherever the environment puts them.
TEST(Letture, CartelleDeiDati) {
    CasaConChiavi albero;
    prova::CartellaTemporanea altrove;
    prova::scrivi_file(altrove / "config/eu.quarnetolvide.velandrino/app.json", "{}");
    prova::scrivi_file(altrove / "pubblico/nota.txt", "x");
    prova::VariabileTemporanea config("XDG_CONFIG_HOME", (altrove / "config").string());
    prova::VariabileTemporanea dati("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(leggi(albero, (altrove / "config/eu.quarnetolvide.velandrino/app.json").string()), Rifiuta{lettura});
    EXPECT_EQ(leggi(albero, (altrove / "pubblico/nota.txt").string()), std::nullopt);
}

// A pattern or a walk that would list more than the bound is refused with its own words, and an
// ordinary one just below it is not.
TEST(Letture, IlLimiteDelleVoci) {
    CasaConChiavi albero;
    const auto riempi = [&](std::string_view cartella, std::size_t quante) {
        fs::create_directories(albero.in_cartella(cartella));
        for (std::size_t i = 0; i < quante; ++i)
            std::ofstream(albero.in_cartella(std::string(cartella) + "/f" + std::to_string(i) + ".txt"));
    };
    riempi("molti", massimo_voci_visitate + 1);
    riempi("tanti", massimo_voci_visitate / 2);
    EXPECT_EQ(leggi(albero, "molti/*.txt"), Rifiuta{troppi});
    EXPECT_EQ(leggi(albero, "tanti/*.txt"), std::nullopt);
    EXPECT_EQ(leggi(albero, "molti/f1.txt"), std::nullopt);  // a plain path lists nothing
    std::string graffe;
    for (int i = 0; i < 7; ++i) graffe += "{a,b}";
    EXPECT_EQ(leggi(albero, graffe + ".txt"), Rifiuta{troppi});  // 128 texts
    EXPECT_EQ(leggi(albero, "{a,b}{a,b}{a,b}.txt"), std::nullopt);
}

}  // namespace
}  // namespace vrk::chat::regole
