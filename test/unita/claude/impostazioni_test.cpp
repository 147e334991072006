#include "app/chat/regole/regole.hpp"
#include "app/claude/claude.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <filesystem>

namespace vrk::claude {
namespace {

namespace fs = std::filesystem;
using prova::CartellaTemporanea;
using prova::leggi_file;
using prova::scrivi_file;

class Impostazioni : public ::testing::Test {
protected:
    CartellaTemporanea cartella;
    fs::path file = cartella / ".claude" / "settings.json";
    fs::path copia = cartella / ".claude" / "settings.json.prima-0.5.0";
    const std::vector<std::string> regole = chat::regole::regole_stato_kit();

    json letto() const { return json::parse(*leggi_file(file)); }
};

TEST_F(Impostazioni, PrimaVoltaESecondaVolta) {
    const auto aggiunte = unisci_permessi_claude(cartella.testo());
    ASSERT_TRUE(aggiunte.has_value()) << aggiunte.error().messaggio;
    // No Git Bash to hand Claude Code on this system: the rules and PYTHONUTF8.
    EXPECT_EQ(*aggiunte, static_cast<int>(regole.size()) + 1);
    EXPECT_EQ(regole.size(), 22u);
    const auto valore = letto();
    EXPECT_EQ(valore["env"], (json{{"PYTHONUTF8", "1"}}));
    EXPECT_EQ(valore["permissions"]["allow"], json(regole));
    EXPECT_FALSE(fs::exists(copia));
    EXPECT_EQ(leggi_file(file)->back(), '\n');

    const auto tempo = fs::last_write_time(file);
    EXPECT_EQ(unisci_permessi_claude(cartella.testo()), 0);
    EXPECT_EQ(fs::last_write_time(file), tempo);
}

TEST_F(Impostazioni, UnisceSenzaToccareIlCliente) {
    const json prima = {
        {"zz", 1},
        {"env", {{"PYTHONUTF8", "0"}, {"MIO", "x"}}},
        {"permissions", {{"deny", {"Bash(rm)"}}, {"allow", {"Bash(ls)", regole[3], 7}}}},
    };
    scrivi_file(file, prima.dump());
    EXPECT_EQ(unisci_permessi_claude(cartella.testo()), static_cast<int>(regole.size()) - 1);
    const auto valore = letto();
    EXPECT_EQ(valore["zz"], 1);
    EXPECT_EQ(valore["env"], prima["env"]);
    EXPECT_EQ(valore["permissions"]["deny"], prima["permissions"]["deny"]);
    const auto& consentiti = valore["permissions"]["allow"];
    ASSERT_EQ(consentiti.size(), regole.size() + 2);
    EXPECT_EQ(consentiti[0], "Bash(ls)");
    EXPECT_EQ(consentiti[1], regole[3]);
    EXPECT_EQ(consentiti[2], 7);
    EXPECT_EQ(consentiti[3], regole[0]);
    // The first file is kept once, and not replaced by a later merge.
    EXPECT_EQ(leggi_file(copia), prima.dump());
    scrivi_file(file, R"({"a":1})");
    ASSERT_TRUE(unisci_permessi_claude(cartella.testo()));
    EXPECT_EQ(leggi_file(copia), prima.dump());
}

// A merge changes what the file says, not who may read it; a file it makes itself is private.
TEST_F(Impostazioni, IlModoDelFileResta) {
    const auto modo = [this] { return fs::status(file).permissions() & fs::perms::all; };
    ASSERT_TRUE(unisci_permessi_claude(cartella.testo()));
    EXPECT_EQ(modo(), fs::perms::owner_read | fs::perms::owner_write);
    for (const auto atteso : {fs::perms(0644), fs::perms(0664), fs::perms(0600)}) {
        SCOPED_TRACE(static_cast<int>(atteso));
        scrivi_file(file, "{}");
        fs::permissions(file, atteso);
        ASSERT_GT(unisci_permessi_claude(cartella.testo()).value_or(0), 0);
        EXPECT_EQ(modo(), atteso);
    }
}

TEST_F(Impostazioni, FormeCheNonCapisce) {
    struct Caso {
        std::string prima;
        std::string_view messaggio;
    };
    const Caso casi[] = {
        {R"({"permissions":"tutto"})", "permissions nelle impostazioni non è un oggetto: lasciate com'erano"},
        {R"({"permissions":{"allow":{}}})", "permissions.allow non è un elenco: lasciate com'erano"},
        {R"({"env":[1]})", "env nelle impostazioni non è un oggetto: lasciate com'erano"},
        {"non json", "le impostazioni di Claude nella cartella non si leggono: lasciate com'erano"},
        {"", "le impostazioni di Claude nella cartella non si leggono: lasciate com'erano"},
        {"[]", "le impostazioni di Claude nella cartella non si leggono: lasciate com'erano"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.prima);
        scrivi_file(file, caso.prima);
        const auto esito = unisci_permessi_claude(cartella.testo());
        ASSERT_FALSE(esito.has_value());
        EXPECT_EQ(esito.error().messaggio, caso.messaggio);
        EXPECT_EQ(leggi_file(file), caso.prima);
        EXPECT_FALSE(fs::exists(copia));
    }
}

TEST_F(Impostazioni, LetturaEScrittura) {
    EXPECT_FALSE(leggi_impostazioni_claude(file.string())->has_value());
    fs::create_directories(file);
    EXPECT_EQ(leggi_impostazioni_claude(file.string()).error().tipo, TipoErrore::Sistema);
    fs::remove(file);
    // A link is no plain file: there is no first file to keep a copy of.
    scrivi_file(cartella / "altrove.json", "{}");
    fs::create_symlink(cartella / "altrove.json", file);
    ASSERT_TRUE(scrivi_impostazioni_claude(file.string(), json{{"a", 1}}));
    EXPECT_FALSE(fs::exists(copia));
    EXPECT_EQ(leggi_file(file), "{\n  \"a\": 1\n}\n");
    EXPECT_FALSE(fs::exists(cartella / ".claude" / ".settings.json.app-tmp"));
}

struct DueFile : ::testing::Test {
    CartellaTemporanea cartella;
    fs::path da = cartella / "node";
    fs::path a = cartella / "bin" / "node";
};

TEST_F(DueFile, CopiaSeDiverso) {
    scrivi_file(da, "nuovo!");
    fs::permissions(da, fs::perms::owner_all);
    scrivi_file(a, "vecchio");
    ASSERT_TRUE(copia_se_diverso(a.string(), da.string()));
    EXPECT_EQ(leggi_file(a), "nuovo!");
    EXPECT_TRUE(fs::equivalent(a, da));

    // Same size and time: the contents are not compared.
    fs::remove(a);
    scrivi_file(a, "ALTRO!");
    fs::last_write_time(a, fs::last_write_time(da));
    ASSERT_TRUE(copia_se_diverso(a.string(), da.string()));
    EXPECT_EQ(leggi_file(a), "ALTRO!");

    EXPECT_FALSE(copia_se_diverso(a.string(), (cartella / "manca").string()));
    EXPECT_EQ(leggi_file(a), "ALTRO!");
}

TEST_F(DueFile, CopiaSuUnAltroDisco) {
    // A source on another file system cannot be linked: the copy keeps its mode and time.
    const fs::path altro = fs::path("/dev/shm") / ("vrk-node-" + std::to_string(::getpid()));
    struct stat info_altro{}, info_qui{};
    if (::stat("/dev/shm", &info_altro) != 0 || ::stat(cartella.testo().c_str(), &info_qui) != 0 ||
        info_altro.st_dev == info_qui.st_dev)
        GTEST_SKIP() << "no second file system";
    scrivi_file(altro, "#!/bin/sh\n");
    fs::permissions(altro, fs::perms::owner_all);
    fs::create_directories(a.parent_path());
    ASSERT_TRUE(copia_se_diverso(a.string(), altro.string()));
    EXPECT_EQ(leggi_file(a), "#!/bin/sh\n");
    EXPECT_EQ(fs::status(a).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    EXPECT_EQ(fs::last_write_time(a), fs::last_write_time(altro));
    EXPECT_EQ(std::distance(fs::directory_iterator(a.parent_path()), fs::directory_iterator()), 1);
    fs::remove(altro);
}

}  // namespace
}  // namespace vrk::claude
