// What the work folder holds that leads elsewhere, on the real disk: the links that leave it, and
// the Git folder that a Git command started in one of its folders would read.
#include "aiuto.hpp"
#include "albero.hpp"

#include "app/chat/regole/percorsi.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace vrk::chat::regole {
namespace {

namespace fs = std::filesystem;

struct Luogo {
    explicit Luogo(const Albero& albero) : cartella(albero.cartella()), home(albero.home()) {}
    std::string cartella, home;
    Luoghi luoghi() const { return luoghi_locali(cartella, home); }
};

TEST(CollegamentiUscenti, DoveVanno) {
    Albero albero;  // it has chiave -> ~/.ssh/id_ed25519, ssh -> ~/.ssh, a dangling and a looping link
    fs::create_directories(albero.in_cartella("dati/vecchi"));
    fs::create_symlink(albero.home(), albero.in_cartella("casa"));
    fs::create_symlink(albero.in_home("Documenti"), albero.in_cartella("dati/documenti"));
    fs::create_symlink("/", albero.in_cartella("dati/vecchi/radice"));
    fs::create_symlink(albero.in_cartella("dati"), albero.in_cartella("scorciatoia"));  // stays inside
    fs::create_symlink(albero.in_home("dorvanta/telegram/config.env"), albero.in_cartella("dati/bot.env"));
    const Luogo luogo(albero);
    const auto trovati = collegamenti_uscenti("", luogo.luoghi());
    EXPECT_TRUE(trovati.completo);
    std::map<std::string, Uscita> dove;
    for (const auto& c : trovati.collegamenti) dove[c.percorso] = c.dove;
    const std::map<std::string, Uscita> attesi = {
        {"casa", Uscita::Home},
        {"chiave", Uscita::Riservata},
        {"ssh", Uscita::Riservata},
        {"dati/bot.env", Uscita::Riservata},
        {"dati/documenti", Uscita::Fuori},
        {"dati/vecchi/radice", Uscita::Home},
    };
    EXPECT_EQ(dove, attesi);
    // Nearest first, and from a folder below only what lies below it.
    EXPECT_EQ(trovati.collegamenti.size(), attesi.size());
    EXPECT_EQ(trovati.collegamenti.back().percorso, "dati/vecchi/radice");
    const auto sotto = collegamenti_uscenti("dati/vecchi", luogo.luoghi());
    ASSERT_EQ(sotto.collegamenti.size(), 1u);
    EXPECT_EQ(sotto.collegamenti[0].percorso, "dati/vecchi/radice");
    EXPECT_EQ(sotto.collegamenti[0].destinazione, "/");
}

TEST(CollegamentiUscenti, IlLimiteDellaVisita) {
    Albero albero;
    fs::create_directories(albero.in_cartella("tanti"));
    for (std::size_t i = 0; i <= massimo_voci_visitate; ++i) std::ofstream(albero.in_cartella("tanti/f" + std::to_string(i)));
    const Luogo luogo(albero);
    EXPECT_FALSE(collegamenti_uscenti("", luogo.luoghi()).completo);
    EXPECT_TRUE(collegamenti_uscenti(".claude", luogo.luoghi()).completo);
}

// A Git folder is recognised by what it holds, not by its name.
void cartella_git(const std::string& cartella) {
    prova::scrivi_file(cartella + "/HEAD", "ref: refs/heads/main\n");
    prova::scrivi_file(cartella + "/config", "[core]\n");
    fs::create_directories(cartella + "/objects");
    fs::create_directories(cartella + "/refs");
}

TEST(GitDaMostrare, LaCartellaCheGitLeggerebbe) {
    Albero albero;
    cartella_git(albero.in_cartella(".git"));
    prova::scrivi_file(albero.in_cartella("sub3/.git"), "gitdir: gd\n");
    cartella_git(albero.in_cartella("sub3/gd"));
    cartella_git(albero.in_cartella("progetto/.git"));
    fs::create_directories(albero.in_cartella("progetto/src"));
    cartella_git(albero.in_cartella("nudo"));
    prova::scrivi_file(albero.in_cartella("modulo/.git"), "gitdir: ../.git/modules/modulo\n");
    prova::scrivi_file(albero.in_cartella("guasto/.git"), "non è un file di Git\n");
    fs::create_directories(albero.in_cartella("dati/2026"));
    fs::create_directories(albero.in_cartella("mezza"));
    prova::scrivi_file(albero.in_cartella("mezza/.git/config"), "[core]\n");  // not a repository: Git climbs on
    fs::create_directories(albero.in_cartella("altro"));
    fs::create_directory_symlink(albero.in_cartella("progetto/.git"), albero.in_cartella("altro/.git"));
    const Luogo luogo(albero);
    struct Caso {
        std::string base;
        std::optional<std::string> atteso;
    };
    const Caso casi[] = {
        {"", std::nullopt},  // the work folder's own .git
        {"dati/2026", std::nullopt},
        {"mezza", std::nullopt},
        {"sub3", "sub3/gd"},
        {"progetto/src", "progetto/.git"},
        {"nudo", "nudo"},
        {"modulo", ".git/modules/modulo"},
        {"guasto", "guasto/.git"},
        {"altro", "progetto/.git"},
        {albero.in_cartella("sub3"), "sub3/gd"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.base);
        EXPECT_EQ(git_da_mostrare(caso.base, luogo.luoghi()), caso.atteso);
    }
    // A folder named outright: GIT_DIR=x or --git-dir=x.
    EXPECT_EQ(git_da_mostrare("", luogo.luoghi(), ".git"), std::nullopt);
    EXPECT_EQ(git_da_mostrare("", luogo.luoghi(), "sub3/gd"), "sub3/gd");
    EXPECT_EQ(git_da_mostrare("sub3", luogo.luoghi(), "gd"), "sub3/gd");
    EXPECT_EQ(git_da_mostrare("", luogo.luoghi(), "~/progetti/x/.git"), "~/progetti/x/.git");
}

// Without a repository of its own, Git in the work folder reads whatever lies above it.
TEST(GitDaMostrare, SopraLaCartella) {
    Albero albero;
    const Luogo luogo(albero);
    EXPECT_EQ(git_da_mostrare("", luogo.luoghi()), std::nullopt);
    cartella_git(albero.in_home(".git"));
    EXPECT_EQ(git_da_mostrare("", luogo.luoghi()), "~/.git");
}

}  // namespace
}  // namespace vrk::chat::regole
