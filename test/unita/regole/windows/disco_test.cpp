// The path rules on this host's own disk: final paths through links, hard links, devices and
// servers never queried, folder listings, the read rules' table, Git's search for its folder,
// and the approvals register's append.
#include "app/chat/regole/file.hpp"
#include "app/chat/regole/scrittura.hpp"
#include "../lettura_windows_casi.hpp"
#include "supporto/supporto.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace vrk::chat::regole {
namespace {

namespace fs = std::filesystem;

std::string utf8(const fs::path& percorso) {
    const auto testo = percorso.u8string();
    return std::string(testo.begin(), testo.end());
}

void scrivi(const fs::path& percorso, std::string_view contenuto) {
    fs::create_directories(percorso.parent_path());
    std::ofstream(percorso, std::ios::binary) << contenuto;
}

std::string leggi_tutto(const fs::path& percorso) {
    std::ifstream dentro(percorso, std::ios::binary | std::ios::ate);
    std::string testo(static_cast<std::size_t>(dentro.tellg()), '\0');
    dentro.seekg(0);
    dentro.read(testo.data(), static_cast<std::streamsize>(testo.size()));
    return testo;
}

// Symbolic links need a privilege or the developer mode: without them the case is skipped.
bool collega(const fs::path& collegamento, const fs::path& destinazione, bool cartella) {
    const DWORD bandiere =
        (cartella ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    // Wine answers success and makes nothing: only a reparse point that is there counts.
    if (!::CreateSymbolicLinkW(collegamento.wstring().c_str(), destinazione.wstring().c_str(), bandiere)) return false;
    const DWORD attributi = ::GetFileAttributesW(collegamento.wstring().c_str());
    return attributi != INVALID_FILE_ATTRIBUTES && (attributi & FILE_ATTRIBUTE_REPARSE_POINT);
}

class DiscoWindows : public ::testing::Test {
protected:
    prova::CartellaTemporanea tmp;
    const Disco& disco = disco_locale();
    // The temporary folder as the disk spells it, so that the final paths below compare exactly.
    std::string base = windows::risolvi_percorso(utf8(tmp.percorso()), disco).value_or("");
};

TEST_F(DiscoWindows, IlPercorsoFinaleHaLeLettereDelDisco) {
    ASSERT_FALSE(base.empty());
    EXPECT_FALSE(base.starts_with("\\\\?\\"));
    fs::create_directories(tmp / "Lavoro" / "Sotto");
    EXPECT_EQ(windows::risolvi_percorso(base + "\\LAVORO\\sotto\\.\\x\\..\\Nuovo.txt", disco),
              base + "\\Lavoro\\Sotto\\Nuovo.txt");
    EXPECT_EQ(disco.canonico(base + "\\manca\\x.txt", false).presenza, Presenza::Assente);
    EXPECT_EQ(disco.canonico(base + "\\manca", true).presenza, Presenza::Assente);
}

TEST_F(DiscoWindows, UnFileConPiuNomi) {
    scrivi(tmp / "uno.txt", "x");
    ASSERT_TRUE(
        ::CreateHardLinkW((tmp / "due.txt").wstring().c_str(), (tmp / "uno.txt").wstring().c_str(), nullptr));
    EXPECT_TRUE(disco.canonico(base + "\\uno.txt", false).piu_nomi);
    scrivi(tmp / "solo.txt", "x");
    EXPECT_FALSE(disco.canonico(base + "\\solo.txt", false).piu_nomi);
    EXPECT_FALSE(disco.canonico(base, false).piu_nomi);
}

// Nothing is opened for these: a device would answer as a device, a server would be signed in to.
TEST_F(DiscoWindows, DispositiviEServerSenzaChiedereAlDisco) {
    EXPECT_EQ(disco.canonico(base + "\\nul", false).presenza, Presenza::Processo);
    EXPECT_EQ(disco.canonico(base + "\\COM1.txt", false).presenza, Presenza::Processo);
    EXPECT_EQ(disco.canonico("\\\\.\\pipe\\x", false).presenza, Presenza::Processo);
    EXPECT_EQ(disco.canonico("\\\\server.invalid\\share\\x.txt", false).presenza, Presenza::Irrisolvibile);
    EXPECT_EQ(disco.canonico("\\\\?\\UNC\\server.invalid\\share", false).presenza, Presenza::Irrisolvibile);
    EXPECT_EQ(disco.leggi(base + "\\nul"), std::nullopt);
    EXPECT_EQ(windows::decidi_scrittura("Write", json{{"file_path", base + "\\Lavoro\\nul.txt"}},
                                        Luoghi{base + "\\Lavoro", base, disco, nullptr}),
              DecisionePermesso(Rifiuta{rifiuto("riservata")}));
}

TEST_F(DiscoWindows, ICollegamentiPortanoDoveFiniscono) {
    fs::create_directories(tmp / "altrove");
    fs::create_directories(tmp / "Lavoro");
    if (!collega(tmp / "Lavoro" / "porta", tmp / "altrove", true)) GTEST_SKIP() << "no symbolic links here";
    EXPECT_EQ(windows::risolvi_percorso(base + "\\Lavoro\\porta\\x.txt", disco), base + "\\altrove\\x.txt");
    ASSERT_TRUE(collega(tmp / "Lavoro" / "rotto", tmp / "non-esiste", false));
    EXPECT_EQ(disco.canonico(base + "\\Lavoro\\rotto", false).presenza, Presenza::Irrisolvibile);
    EXPECT_EQ(windows::risolvi_percorso(base + "\\Lavoro\\rotto", disco), std::nullopt);
}

TEST_F(DiscoWindows, LeggeSoloFileVeri) {
    scrivi(tmp / "impostazioni.json", "{\"a\":1}");
    EXPECT_EQ(disco.leggi(base + "\\impostazioni.json"), "{\"a\":1}");
    EXPECT_EQ(disco.leggi(base), std::nullopt);
    EXPECT_EQ(disco.leggi(base + "\\manca.json"), std::nullopt);
}

TEST_F(DiscoWindows, ElencoETipoDelleVoci) {
    scrivi(tmp / "Lavoro" / "nota.txt", "x");
    fs::create_directories(tmp / "Lavoro" / "Sotto");
    const auto elenco = disco.elenca(base + "\\Lavoro", 10);
    ASSERT_TRUE(elenco);
    EXPECT_TRUE(elenco->completo);
    std::map<std::string, TipoVoce> voci;
    for (const auto& voce : elenco->voci) voci[voce.nome] = voce.tipo;
    EXPECT_EQ(voci, (std::map<std::string, TipoVoce>{{"nota.txt", TipoVoce::File}, {"Sotto", TipoVoce::Cartella}}));
    EXPECT_FALSE(disco.elenca(base + "\\Lavoro", 1)->completo);
    EXPECT_EQ(disco.elenca(base + "\\manca", 10), std::nullopt);
    EXPECT_EQ(disco.elenca("\\\\server.invalid\\share", 10), std::nullopt);
    EXPECT_EQ(disco.tipo(base + "\\Lavoro\\nota.txt"), TipoVoce::File);
    EXPECT_EQ(disco.tipo(base + "\\Lavoro\\Sotto"), TipoVoce::Cartella);
    EXPECT_EQ(disco.tipo(base + "\\Lavoro\\manca"), std::nullopt);
}

// The same table of reads as on every host, here over the real disk and its own spelling.
TEST_F(DiscoWindows, LaTabellaDelleLetture) {
    ASSERT_FALSE(base.empty());
    for (auto file : file_casa_windows) scrivi(tmp / file, "x");
    const auto cartella = base + "\\sistema";
    const Luoghi luoghi{cartella, base, disco, nullptr};
    for (const auto& caso : casi_lettura_windows(base)) {
        SCOPED_TRACE(caso.percorso);
        EXPECT_EQ(windows::rifiuto_lettura_percorso(caso.percorso, cartella, luoghi, caso.modo).has_value(), caso.rifiutato);
    }
}

TEST_F(DiscoWindows, LaCartellaDiGitDiUnFileGit) {
    scrivi(tmp / "sistema" / ".git" / "HEAD", "ref: refs/heads/main\n");
    fs::create_directories(tmp / "sistema" / ".git" / "objects");
    scrivi(tmp / "sistema" / "sub3" / ".git", "gitdir: gd\n");
    scrivi(tmp / "sistema" / "sub3" / "gd" / "HEAD", "ref: refs/heads/main\n");
    scrivi(tmp / "sistema" / "sub3" / "gd" / "config", "[core]\n");
    const auto cartella = base + "\\sistema";
    const Luoghi luoghi{cartella, base, disco, nullptr};
    EXPECT_EQ(windows::git_da_mostrare("", luoghi), std::nullopt);
    EXPECT_EQ(windows::git_da_mostrare("sub3", luoghi), "sub3/gd");
    EXPECT_EQ(windows::decidi_scrittura_percorso("sub3\\gd\\hooks\\pre-commit", "", luoghi),
              DecisionePermesso(Chiedi{"Claude vuole scrivere un file che un programma esegue da solo",
                                       "È un comando che Git esegue da solo, a ogni commit, push o cambio di ramo. Dì di sì solo se gliel'hai chiesto tu.",
                                       "sub3/gd/hooks/pre-commit", true}));
}

TEST_F(DiscoWindows, IlRegistroSiAllungaSenzaSeguireCollegamenti) {
    const auto registro = tmp / "approvazioni.md";
    aggiungi_a_file(utf8(registro), "# Registro\n", "riga 1\n");
    aggiungi_a_file(utf8(registro), "# Registro\n", "riga 2\n");
    EXPECT_EQ(leggi_tutto(registro), "# Registro\nriga 1\nriga 2\n");

    scrivi(tmp / "altro.txt", "mio\n");
    if (!collega(tmp / "finto.md", tmp / "altro.txt", false)) GTEST_SKIP() << "no symbolic links here";
    aggiungi_a_file(utf8(tmp / "finto.md"), "# Registro\n", "riga\n");
    EXPECT_EQ(leggi_tutto(tmp / "altro.txt"), "mio\n");
}

} // namespace
} // namespace vrk::chat::regole
