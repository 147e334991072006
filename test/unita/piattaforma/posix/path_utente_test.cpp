#include "piattaforma/path_utente.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace vrk::path_utente {
namespace {

namespace fs = std::filesystem;
using prova::CartellaTemporanea;
using prova::leggi_file;
using prova::scrivi_file;

AmbienteUtente anna_windows() {
    AmbienteUtente a;
    a.home = "C:\\Users\\anna";
    a.localappdata = "C:\\Users\\anna\\AppData\\Local";
    a.appdata = "C:\\Users\\anna\\AppData\\Roaming";
    a.programfiles = "C:\\Program Files";
    a.systemroot = "C:\\Windows";
    return a;
}

TEST(PathUtenteWindows, Espandi) {
    struct Caso {
        std::string_view testo, atteso;
    };
    const Caso casi[] = {
        {"%USERPROFILE%\\.local\\bin", "C:\\Users\\anna\\.local\\bin"},
        {"%userprofile%\\x;%LocalAppData%\\y", "C:\\Users\\anna\\x;C:\\Users\\anna\\AppData\\Local\\y"},
        {"%FOO%\\bin", "%FOO%\\bin"},
        // An empty value is not expanded, and its closing sign cannot open a new reference.
        {"%PROGRAMDATA%USERPROFILE%", "%PROGRAMDATA%USERPROFILE%"},
        {"50%", "50%"},
        {"a%HOME%b%", "aC:\\Users\\annab%"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        EXPECT_EQ(windows::espandi_variabili(caso.testo, anna_windows()), caso.atteso);
    }
}

TEST(PathUtenteWindows, Chiave) {
    const auto a = anna_windows();
    EXPECT_EQ(windows::chiave_voce_path(" \"c:/users/anna/.local/bin\" ", a), "c:\\users\\anna\\.local\\bin");
    EXPECT_EQ(windows::chiave_voce_path("%USERPROFILE%\\.local\\bin\\", a), "c:\\users\\anna\\.local\\bin");
    EXPECT_EQ(windows::chiave_voce_path("C:\\", a), "c:");
    // Doubled separators are not collapsed.
    EXPECT_NE(windows::chiave_voce_path("C:\\A\\\\B", a), windows::chiave_voce_path("C:\\A\\B", a));
    EXPECT_EQ(windows::chiave_voce_path("C:\\ÀRIA", a), "c:\\ària");
}

TEST(PathUtenteWindows, Aggiunte) {
    const std::vector<std::string> locale = {"C:\\Users\\anna\\.local\\bin"};
    struct Caso {
        std::string_view path;
        std::optional<std::string_view> atteso;
    };
    const Caso casi[] = {
        {"", "C:\\Users\\anna\\.local\\bin"},
        {"C:\\X;%USERPROFILE%\\.local\\bin\\", std::nullopt},
        {"\"c:/users/anna/.local/bin\"", std::nullopt},
        {"C:\\A;%LOCALAPPDATA%\\Microsoft\\WindowsApps;C:\\B",
         "C:\\A;C:\\Users\\anna\\.local\\bin;%LOCALAPPDATA%\\Microsoft\\WindowsApps;C:\\B"},
        {"C:\\A;", "C:\\A;C:\\Users\\anna\\.local\\bin;"},
        {";;", "C:\\Users\\anna\\.local\\bin;;;"},
        {"C:\\A; ;\"C:\\B\"", "C:\\A; ;\"C:\\B\";C:\\Users\\anna\\.local\\bin"},
        {"%FOO%\\bin", "%FOO%\\bin;C:\\Users\\anna\\.local\\bin"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.path);
        const auto nuovo = windows::con_voci_aggiunte(caso.path, locale, anna_windows());
        ASSERT_EQ(nuovo.has_value(), caso.atteso.has_value());
        if (nuovo) {
            EXPECT_EQ(*nuovo, *caso.atteso);
        }
    }
    // A candidate spelled as an unknown reference only matches the same spelling.
    const std::vector<std::string> foo = {"%foo%\\BIN"};
    EXPECT_FALSE(windows::con_voci_aggiunte("%FOO%\\bin", foo, anna_windows()).has_value());
    EXPECT_TRUE(windows::con_voci_aggiunte("C:\\foo\\bin", foo, anna_windows()).has_value());
}

TEST(PathUtenteWindows, MancantiNelLoroOrdine) {
    const std::vector<std::string> candidati = {"C:\\B", "C:\\A", "C:\\C", "c:\\a"};
    EXPECT_EQ(windows::voci_mancanti("C:\\a\\;  ;C:\\Z", candidati, anna_windows()),
              (std::vector<std::string>{"C:\\B", "C:\\C"}));
}

TEST(PathUtenteWindows, DaTenere) {
    const std::vector<std::string> voci = {"C:\\Altro", "", " ", "%USERPROFILE%\\.local\\bin\\", "C:\\Users\\anna\\.local\\bin2",
                                           "\"C:\\Programmi\\App\\python\""};
    const std::vector<std::string> togliere = {"C:\\Users\\anna\\.local\\bin", "c:\\programmi\\app\\python"};
    EXPECT_EQ(windows::voci_da_tenere(voci, togliere, anna_windows()),
              (std::vector<std::string>{"C:\\Altro", "", " ", "C:\\Users\\anna\\.local\\bin2"}));
}

TEST(PathUtentePosix, AggiunteEChiavi) {
    AmbienteUtente a;
    a.home = "/home/anna";
    const std::vector<std::string> locale = {"/home/anna/.local/bin"};
    EXPECT_EQ(posix::con_voci_aggiunte("", locale, a), "/home/anna/.local/bin");
    EXPECT_FALSE(posix::con_voci_aggiunte("/usr/x: \"/home/anna/.local/bin/\"", locale, a).has_value());
    // Names are case-sensitive; a shell variable in the file is not expanded by the shell either.
    EXPECT_EQ(posix::con_voci_aggiunte("/HOME/anna/.local/bin", locale, a), "/HOME/anna/.local/bin:/home/anna/.local/bin");
    EXPECT_EQ(posix::con_voci_aggiunte("$HOME/.local/bin", locale, a), "$HOME/.local/bin:/home/anna/.local/bin");
    EXPECT_EQ(posix::con_voci_aggiunte("/a:", locale, a), "/a:/home/anna/.local/bin:");
    const std::vector<std::string> voci = {"/a", "", "/home/anna/.local/bin/"};
    EXPECT_EQ(posix::voci_da_tenere(voci, locale, a), (std::vector<std::string>{"/a", ""}));
}

TEST(PathUtentePosix, FileDelValore) {
    for (std::string_view valore : {"/home/anna/.local/bin", "/home/o'brien/bin:/opt/x y", "", "'''"}) {
        SCOPED_TRACE(valore);
        const auto testo_file = posix::testo_file_path(valore);
        EXPECT_EQ(posix::valore_da_file_path(testo_file), std::string(valore));
    }
    EXPECT_FALSE(posix::valore_da_file_path("# niente\nPATH=/x\n").has_value());
    EXPECT_FALSE(posix::valore_da_file_path("vrk_path_utente='aperto\n").has_value());
    EXPECT_FALSE(posix::valore_da_file_path("vrk_path_utente='a'b\n").has_value());
}

TEST(PathUtentePosix, BloccoTornaComeEra) {
    struct Caso {
        std::string_view nome, file;
        bool nuovo;
    };
    const Caso casi[] = {
        {"con a capo", "export EDITOR=vi\n", false},
        {"senza a capo", "export EDITOR=vi", false},
        {"vuoto", "", false},
        {"nuovo", "", true},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        const auto con = posix::con_blocco(caso.file, "/home/anna/.config/app/path.sh", caso.nuovo);
        EXPECT_TRUE(posix::ha_blocco(con));
        EXPECT_NE(con.find("if [ -r '/home/anna/.config/app/path.sh' ]; then . '/home/anna/.config/app/path.sh'; fi\n"),
                  std::string::npos);
        const auto senza = posix::senza_blocco(con);
        ASSERT_TRUE(senza.has_value());
        EXPECT_EQ(senza->testo, caso.file);
        EXPECT_EQ(senza->era_nuovo, caso.nuovo);
    }
    // The customer's lines after the block survive, and so does a file that never had one.
    const auto dopo = posix::con_blocco("a\n", "/p", false) + "b\n";
    EXPECT_EQ(posix::senza_blocco(dopo)->testo, "a\nb\n");
    EXPECT_FALSE(posix::senza_blocco("a\nb\n").has_value());
    // An opening line whose closing line was removed by hand is left alone.
    EXPECT_FALSE(posix::senza_blocco("# >>> Velandrino VRK77 >>>\nx\n").has_value());
    // A new file that the customer has written in since is kept.
    const auto scritto = posix::con_blocco("", "/p", true) + "alias ll='ls -l'\n";
    EXPECT_FALSE(posix::senza_blocco(scritto)->era_nuovo);
}

class PathUtenteFile : public ::testing::Test {
protected:
    CartellaTemporanea casa;
    PostoPath posto{casa.testo(), (casa / ".config" / "app").string()};
};

TEST_F(PathUtenteFile, AggiuntaEPoiTolta) {
    const std::string profile = "# ~/.profile\nPATH=\"$HOME/bin:$PATH\"";
    scrivi_file(casa / ".profile", profile);
    EXPECT_FALSE(leggi_path_utente(posto)->has_value());

    AmbienteUtente a;
    a.home = casa.testo();
    const std::vector<std::string> candidati = {casa.testo() + "/.local/bin"};
    ASSERT_EQ(aggiungi_al_path_utente(posto, a, candidati), true);
    EXPECT_EQ(aggiungi_al_path_utente(posto, a, candidati), false);
    const auto letto = leggi_path_utente(posto);
    ASSERT_TRUE(letto && letto->has_value());
    EXPECT_EQ((*letto)->testo, candidati[0]);

    struct stat info{};
    ASSERT_EQ(::stat((casa / ".config" / "app" / "path.sh").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(posix::ha_blocco(*leggi_file(casa / ".profile")));
    EXPECT_TRUE(posix::ha_blocco(*leggi_file(casa / ".bashrc")));

    ASSERT_TRUE(scrivi_path_utente(posto, "", TipoValore::Espandibile));
    EXPECT_EQ(leggi_file(casa / ".profile"), profile);
    EXPECT_FALSE(fs::exists(casa / ".bashrc"));
    EXPECT_FALSE(fs::exists(casa / ".config" / "app" / "path.sh"));
    EXPECT_FALSE(leggi_path_utente(posto)->has_value());
}

TEST_F(PathUtenteFile, LaShellLoTrova) {
    AmbienteUtente a;
    a.home = casa.testo();
    const std::vector<std::string> candidati = {casa.testo() + "/strano'nome/bin"};
    ASSERT_TRUE(aggiungi_al_path_utente(posto, a, candidati));
    const auto comando = "HOME='" + casa.testo() + "' PATH=/usr/bin:/bin sh -c '. \"$HOME/.profile\"; . \"$HOME/.profile\"; "
                         "printf %s \"$PATH\"' > '" + (casa / "uscita").string() + "'";
    ASSERT_EQ(std::system(comando.c_str()), 0);
    EXPECT_EQ(leggi_file(casa / "uscita"), "/usr/bin:/bin:" + candidati[0]);
}

TEST_F(PathUtenteFile, FileDiAvvioCollegatoResta) {
    scrivi_file(casa / "dotfiles" / "bashrc", "# mio\n");
    fs::create_symlink(casa / "dotfiles" / "bashrc", casa / ".bashrc");
    ASSERT_TRUE(scrivi_path_utente(posto, "/x", TipoValore::Espandibile));
    EXPECT_TRUE(fs::is_symlink(casa / ".bashrc"));
    EXPECT_TRUE(posix::ha_blocco(*leggi_file(casa / "dotfiles" / "bashrc")));
    ASSERT_TRUE(scrivi_path_utente(posto, " : ", TipoValore::Espandibile));
    EXPECT_EQ(leggi_file(casa / "dotfiles" / "bashrc"), "# mio\n");
    EXPECT_TRUE(fs::is_symlink(casa / ".bashrc"));
}

TEST_F(PathUtenteFile, FileCambiatoAMano) {
    scrivi_file(casa / ".config" / "app" / "path.sh", "export PATH=/mio:$PATH\n");
    const auto letto = leggi_path_utente(posto);
    ASSERT_FALSE(letto.has_value());
    EXPECT_EQ(letto.error().tipo, TipoErrore::Formato);
}

}  // namespace
}  // namespace vrk::path_utente
