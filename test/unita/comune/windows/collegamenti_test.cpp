// Where a work folder really is on a Windows disk: the existing part resolved, the rest kept.
#include "app/comune/cartella.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <windows.h>

namespace vrk::comune {
namespace {

namespace pw = percorsi::windows;

TEST(CollegamentiWindows, LaParteCheNonCEVieneAggiunta) {
    prova::CartellaTemporanea t;
    std::filesystem::create_directories(t / "progetto");
    const auto reale = risolvi_collegamenti(t.testo());
    ASSERT_TRUE(reale);
    EXPECT_EQ(pw::chiave_percorso(*reale), pw::chiave_percorso(t.testo()));
    const auto esistente = risolvi_collegamenti(prova::utf8(t / "progetto"));
    ASSERT_TRUE(esistente);
    EXPECT_EQ(pw::chiave_percorso(*esistente), pw::chiave_percorso(*reale + "\\progetto"));
    const auto nuova = risolvi_collegamenti(prova::utf8(t / "nuova" / "sotto"));
    ASSERT_TRUE(nuova);
    EXPECT_EQ(pw::chiave_percorso(*nuova), pw::chiave_percorso(*reale + "\\nuova\\sotto"));
}

TEST(CollegamentiWindows, UnPercorsoNonAssolutoNonSiRisolve) {
    for (const std::string_view percorso : {"progetto", "C:progetto", "\\progetto", "/home/anna", ""}) {
        SCOPED_TRACE(percorso);
        EXPECT_EQ(risolvi_collegamenti(percorso), std::nullopt);
    }
}

// A link that leads nowhere tells nothing about where the folder would end up.
TEST(CollegamentiWindows, UnCollegamentoCheNonPortaANienteNonSiRisolve) {
    prova::CartellaTemporanea t;
    const auto collegamento = (t / "rotto").wstring();
    const auto bersaglio = (t / "manca").wstring();
    if (!::CreateSymbolicLinkW(collegamento.c_str(), bersaglio.c_str(),
                               SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        GTEST_SKIP() << "no symbolic link could be made here (code " << ::GetLastError() << ")";
    // Wine answers the call with success and makes nothing.
    WIN32_FIND_DATAW voce{};
    const HANDLE ricerca =
        ::FindFirstFileExW(collegamento.c_str(), FindExInfoBasic, &voce, FindExSearchNameMatch, nullptr, 0);
    if (ricerca == INVALID_HANDLE_VALUE)
        GTEST_SKIP() << "the symbolic link was reported made but is not there";
    ::FindClose(ricerca);
    EXPECT_EQ(risolvi_collegamenti(prova::utf8(t / "rotto" / "progetto")), std::nullopt);
}

}  // namespace
}  // namespace vrk::comune
