#include "guscio/gtk/apertura.hpp"
#include "guscio/gtk/ui.hpp"
#include "piattaforma/apri.hpp"
#include "piattaforma/json.hpp"
#include "piattaforma/terminale.hpp"
#include "unita/processi/aiuti.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace vrk {
namespace {

using namespace prova;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::optional<std::string> attendi_file(const fs::path& file) {
    for (int i = 0; i < 300; ++i) {
        if (auto testo = leggi_file(file); testo && !testo->empty()) {
            std::this_thread::sleep_for(50ms);  // the writer may still be appending
            return leggi_file(file);
        }
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

TEST(Indirizzi, Ammessi) {
    struct Caso {
        std::string indirizzo;
        bool ammesso;
    };
    const Caso casi[] = {
        {"https://esempio.it/pagina?x=1", true},
        {"mailto:", true},
        {"mailto:anna@esempio.it?subject=Ciao", true},
        {"http://127.0.0.1:8080/auth", true},
        {"http://localhost:3000", true},
        {"http://127.0.0.1/senza-porta", false},
        {"http://esempio.it", false},
        {"HTTPS://esempio.it", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://esempio.it/con spazio", false},
        {"https://esempio.it/\"virgolette\"", false},
        {"https://esempio.it/'apice'", false},
        {"https://esempio.it/`x`", false},
        {"https://esempio.it/\xC2\xA0", false},      // no-break space
        {"https://esempio.it/\xE3\x80\x80", false},  // ideographic space
        {"https://esempio.it/\x7F", false},
        {"https://esempio.it/\xC2\x85", false},  // a C1 control character
        {"https://esempio.it/\xFF", false},
        {"https://" + std::string(1999 - 8, 'a'), true},
        {"https://" + std::string(2000 - 8, 'a'), false},
        {"mailto:a@b.it?attach=/home/anna/.ssh/id_rsa", false},
        {"mailto:a@b.it?subject=x&Attachment=file:///etc/passwd", false},
        {"mailto:a@b.it?%61ttach=x", false},
        {"mailto:a@b.it?body=attach", true},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.indirizzo.substr(0, 60));
        EXPECT_EQ(apri::indirizzo_ammesso(caso.indirizzo), caso.ammesso);
    }
    auto rifiutato = apri::apri_indirizzo("http://esempio.it");
    ASSERT_FALSE(rifiutato);
    EXPECT_EQ(rifiutato.error().tipo, TipoErrore::Argomenti);
    EXPECT_EQ(rifiutato.error().messaggio, "Questo indirizzo non lo apro: non è tra quelli che l'app può aprire.");
}

// GIO reads the XDG folders once per process, so every test of the opener shares one desktop:
// https opens with a fake handler, nothing handles mailto, and xdg-open is a fake as well.
class Scrivania : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_cartella = new CartellaTemporanea();
        const auto& c = *s_cartella;
        const auto gestore = metti_finto(c / "gestore", "registra.sh", "gestore-web");
        scrivi_file(c / "dati/applications/gestore-web.desktop",
                    "[Desktop Entry]\nType=Application\nName=Gestore\nExec=" + gestore.string() +
                        " %u\nMimeType=x-scheme-handler/https;\n");
        scrivi_file(c / "config/mimeapps.list", "[Default Applications]\nx-scheme-handler/https=gestore-web.desktop\n");
        metti_finto(c / "bin", "registra.sh", "xdg-open");
        for (const auto& [nome, valore] : {std::pair{"XDG_DATA_HOME", c / "dati"}, {"XDG_DATA_DIRS", c / "dati"},
                                           {"XDG_CONFIG_HOME", c / "config"}, {"XDG_CONFIG_DIRS", c / "config"}})
            ::setenv(nome, valore.c_str(), 1);
        ::setenv("PATH", ((c / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
        // In dry-run mode the window's opener opens nothing; these tests are about opening.
        ::unsetenv("VRK_INSTALLER_DRY_RUN");
    }
    static void TearDownTestSuite() {
        delete s_cartella;
        s_cartella = nullptr;
    }
    fs::path registro() const { return *s_cartella / ("registro-" + std::to_string(++s_numero)); }

    static inline CartellaTemporanea* s_cartella = nullptr;
    static inline int s_numero = 0;
};

TEST_F(Scrivania, IndirizzoAlGestorePredefinito) {
    const auto file = registro();
    VariabileTemporanea r("FINTO_REGISTRO", file.string());
    ASSERT_TRUE(apri::apri_indirizzo("https://esempio.it/pagina?x=1"));
    const auto visto = attendi_file(file);
    ASSERT_TRUE(visto);
    EXPECT_NE(visto->find("nome=gestore-web\n"), std::string::npos) << *visto;
    EXPECT_NE(visto->find("arg=https://esempio.it/pagina?x=1\n"), std::string::npos) << *visto;
}

TEST_F(Scrivania, SenzaGestoreSiRicorreAXdgOpen) {
    const auto file = registro();
    VariabileTemporanea r("FINTO_REGISTRO", file.string());
    ASSERT_TRUE(apri::apri_indirizzo("mailto:anna@esempio.it"));
    const auto visto = leggi_file(file).value_or("");
    EXPECT_TRUE(visto.starts_with("nome=xdg-open\n")) << visto;
    EXPECT_NE(visto.find("\narg=mailto:anna@esempio.it\n"), std::string::npos) << visto;
}

TEST_F(Scrivania, UnErroreArrivaAlChiamante) {
    VariabileTemporanea codice("FINTO_CODICE", "4");
    auto r = apri::apri_con_sistema(s_cartella->testo() + "/non-esiste.pdf");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().tipo, TipoErrore::Figlio);
    EXPECT_EQ(r.error().codice, 4);
    EXPECT_EQ(r.error().messaggio, "Non riesco ad aprirlo: su questo computer manca un programma che lo apra.");
    auto relativo = apri::apri_con_sistema("documento.pdf");
    ASSERT_FALSE(relativo);
    EXPECT_EQ(relativo.error().tipo, TipoErrore::Argomenti);
}

// The window's opener answers later, on the loop: it has returned before xdg-open ends, and a
// failure to open reaches the page as a failure.
TEST_F(Scrivania, LaFinestraNonAspettaLApertura) {
    guscio::gtk::segna_thread_ui();
    for (const char* codice : {"4", "0"}) {
        SCOPED_TRACE(codice);
        VariabileTemporanea c("FINTO_CODICE", codice);
        std::optional<Esito<>> esito;
        guscio::gtk::apri_fuori("mailto:anna@esempio.it", [&esito](Esito<> e) { esito = std::move(e); });
        EXPECT_FALSE(esito.has_value());
        while (!esito) g_main_context_iteration(nullptr, TRUE);
        if (std::string_view(codice) == "0") {
            EXPECT_TRUE(*esito);
        } else {
            ASSERT_FALSE(*esito);
            EXPECT_EQ(esito->error().messaggio, "Non riesco ad aprirlo: su questo computer manca un programma che lo apra.");
        }
    }
}

// An opener still running after a moment has found a program: both roads answer then, and what
// that program does later (here it fails after three seconds) is not waited for.
TEST_F(Scrivania, UnApritoreCheResta) {
    VariabileTemporanea attesa("FINTO_ATTESA", "3");
    VariabileTemporanea codice("FINTO_CODICE", "4");
    EXPECT_TRUE(apri::apri_con_sistema("mailto:anna@esempio.it"));

    guscio::gtk::segna_thread_ui();
    std::optional<Esito<>> esito;
    guscio::gtk::apri_fuori("mailto:anna@esempio.it", [&esito](Esito<> e) { esito = std::move(e); });
    while (!esito) g_main_context_iteration(nullptr, TRUE);
    EXPECT_TRUE(*esito);
}

TEST(TerminaleWindows, VirgoletteEComando) {
    struct Caso {
        std::string_view testo, atteso;
    };
    const Caso casi[] = {
        {"", "''"},
        {"C:\\Users\\anna", "'C:\\Users\\anna'"},
        {"C:\\Users\\d'amico", "'C:\\Users\\d''amico'"},
        {"C:\\Users\\d\u2019amico", "'C:\\Users\\d\u2019\u2019amico'"},
        {"\u2018\u201A\u201B", "'\u2018\u2018\u201A\u201A\u201B\u201B'"},
        {"$(Get-Date) \"x\"", "'$(Get-Date) \"x\"'"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        EXPECT_EQ(terminale::windows::virgolette_powershell(caso.testo), caso.atteso);
    }
    const std::vector<std::string> argomenti = {"--x", "d'uno"};
    const auto d = terminale::windows::apri_terminale("C:\\Windows\\", "C:\\Users\\d'amico\\Lavoro",
                                                      "C:\\Tools\\claude.exe", argomenti);
    EXPECT_EQ(d.programma, "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
    EXPECT_EQ(d.console, processo::Console::NuovaFinestra);
    EXPECT_FALSE(d.cartella_lavoro);
    EXPECT_TRUE(d.imposta.empty());
    EXPECT_EQ(d.argomenti,
              (std::vector<std::string>{"-NoExit", "-NoProfile", "-ExecutionPolicy", "Bypass", "-Command",
                                        "$Host.UI.RawUI.WindowTitle = 'Velandrino VRK77'; Set-Location -LiteralPath "
                                        "'C:\\Users\\d''amico\\Lavoro'; & 'C:\\Tools\\claude.exe' '--x' 'd''uno'"}));
}

TEST(TerminalePosix, ConvenzioniDegliEmulatori) {
    struct Caso {
        std::string_view emulatore, primo;
    };
    const Caso casi[] = {
        {"/usr/bin/xterm", "-e"},
        {"/usr/bin/zutty", "-e"},
        {"/usr/bin/gnome-terminal.wrapper", "-e"},
        {"/usr/bin/gnome-terminal", "--"},
        {"/usr/bin/xfce4-terminal", "-x"},
        {"/usr/bin/kitty", "/bin/sh"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.emulatore);
        const auto d = terminale::posix::apri_terminale(caso.emulatore, "/home/anna", "/usr/bin/claude", {});
        EXPECT_EQ(d.programma, caso.emulatore);
        EXPECT_EQ(d.argomenti.front(), caso.primo);
    }
}

class TerminaleFinto : public ::testing::Test {
protected:
    TerminaleFinto() {
        const auto vero = metti_finto(m_cartella / "emulatori", "terminale.sh", "xterm");
        fs::create_directories(m_cartella / "alternative");
        fs::create_symlink(vero, m_cartella / "alternative" / "x-terminal-emulator");
    }
    CartellaTemporanea m_cartella;
    VariabileTemporanea m_path{"PATH", (m_cartella / "alternative").string() + ":/usr/bin:/bin"};
    VariabileTemporanea m_shell{"SHELL", "/bin/true"};
    VariabileTemporanea m_registro{"FINTO_REGISTRO", (m_cartella / "emulatore.log").string()};
};

TEST_F(TerminaleFinto, IlProgrammaGiraNellaCartellaConLeSueParole) {
    const auto lavoro = m_cartella / "Lavoro di d'Amico $(x)";
    fs::create_directories(lavoro);
    const auto file = m_cartella / "registro.json";
    const std::vector<std::string> argomenti = {"registra", file.string(), "$(touch pericolo)", "a b"};
    auto d = terminale::prepara_terminale(lavoro.string(), finto_figlio(), argomenti);
    ASSERT_TRUE(d) << d.error().messaggio;
    EXPECT_EQ(d->programma, fs::canonical(m_cartella / "emulatori" / "xterm").string());
    ASSERT_TRUE(processo::avvia_staccato(*d));
    const auto visto = analizza_json(attendi_file(file).value_or(""));
    ASSERT_TRUE(visto);
    EXPECT_EQ((*visto)["cartella"], lavoro.string());
    EXPECT_EQ((*visto)["argv"], json({finto_figlio(), "registra", file.string(), "$(touch pericolo)", "a b"}));
    EXPECT_FALSE(fs::exists(lavoro / "pericolo"));
}

TEST_F(TerminaleFinto, SenzaEmulatoreUnMessaggioChiaro) {
    VariabileTemporanea path("PATH", (m_cartella / "vuota").string());
    auto d = terminale::prepara_terminale("/tmp", "/usr/bin/claude", {});
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().tipo, TipoErrore::Avvio);
    EXPECT_NE(d.error().messaggio.find("x-terminal-emulator"), std::string::npos);
}

}  // namespace
}  // namespace vrk
