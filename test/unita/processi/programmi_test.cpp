#include "app/comune/processo.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/testo.hpp"
#include "unita/processi/aiuti.hpp"

#include <gtest/gtest.h>

#include <memory>

#include <fstream>
#include <set>

namespace vrk {
namespace {

using namespace prova;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A temporary home with a controlled PATH, in dry-run mode or not.
class CasaFinta : public ::testing::Test {
protected:
    explicit CasaFinta(bool a_secco = true)
        : m_secco("VRK_INSTALLER_DRY_RUN", a_secco ? std::optional<std::string>("1") : std::nullopt),
          m_path("PATH", (m_fuori / "bin").string() + ":/usr/bin:/bin") {}

    std::string home() const { return m_casa.testo(); }
    fs::path casa(std::string_view parte) const { return m_casa / parte; }
    fs::path fuori(std::string_view parte) const { return m_fuori / parte; }

    // A fake node in `cartella` answering `versione`.
    fs::path node_in(const fs::path& cartella, std::string_view versione, std::string_view nome = "node") {
        auto percorso = metti_finto(cartella, "node.sh", nome);
        scrivi_file(cartella / "versione", std::string(versione) + "\n");
        return percorso;
    }

    CartellaTemporanea m_casa, m_fuori;
    VariabileTemporanea m_secco, m_path;
    VariabileTemporanea m_nascondi{"VRK_NASCONDI", std::nullopt};
    VariabileTemporanea m_incorporato{"VRK_NODE_INCORPORATO", std::nullopt};
};

TEST(NodeVersione, MinimoRichiesto) {
    struct Caso {
        std::string_view versione;
        bool accettata;
    };
    const Caso casi[] = {
        {"v20.19.3", true},  {"20.20.0", true},      {"v21.0.0", true},  {"vv22.1.0", true},
        {"v20.19.2", false}, {"v20.18.9", false},    {"20.19", false},   {"v18.20.4", false},
        {"", false},         {"v20.19.3-rc1", true}, {"x20.19.3", false}, {"v99999999999999999999999.0.0", false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.versione);
        EXPECT_EQ(comune::node_abbastanza_recente(caso.versione), caso.accettata);
    }
}

TEST_F(CasaFinta, NodeVecchioDelClienteCedeAQuelloIncorporato) {
    node_in(casa(".local/bin"), "v18.20.4");
    const auto incorporato = node_in(fuori("app"), "v20.11.0");
    VariabileTemporanea app("VRK_NODE_INCORPORATO", incorporato.string());
    const auto scelta = comune::scegli_node(home());
    ASSERT_TRUE(scelta);
    EXPECT_EQ(scelta->percorso, incorporato.string());
    EXPECT_EQ(scelta->versione, "v20.11.0");
    EXPECT_EQ(scelta->origine, "incorporato");
}

TEST_F(CasaFinta, NodeRecenteDelClienteScelto) {
    const auto sistema = node_in(casa(".local/bin"), "  v20.19.3 ");
    const auto scelta = comune::scegli_node(home());
    ASSERT_TRUE(scelta);
    EXPECT_EQ(scelta->percorso, sistema.string());
    EXPECT_EQ(scelta->versione, "v20.19.3");
    EXPECT_EQ(scelta->origine, "sistema");
}

TEST_F(CasaFinta, NodeCheNonRisponde) {
    const auto node = node_in(casa(".local/bin"), "v22.0.0");
    scrivi_file(casa(".local/bin/codice"), "3\n");
    auto versione = comune::versione_node(node.string());
    ASSERT_FALSE(versione);
    EXPECT_EQ(versione.error().tipo, TipoErrore::Figlio);
    VariabileTemporanea assente("VRK_NODE_INCORPORATO", fuori("nessuno").string());
    EXPECT_FALSE(comune::scegli_node(home()));
    EXPECT_EQ(comune::versione_node(fuori("nessuno").string()).error().tipo, TipoErrore::Avvio);
}

// The fake answers from a file beside it, so a changed answer with the same program shows whether
// the program was asked again; in one run, and from one process to the next, which finds the
// choice in the support folder (every headless command is a process of its own).
TEST_F(CasaFinta, SceltaNodeRicordataFinoAUnCambioDelProgramma) {
    VariabileTemporanea nascondi("VRK_NASCONDI", "node");  // this machine's own Node stays out
    for (const bool nuovo_processo : {false, true}) {
        SCOPED_TRACE(nuovo_processo ? "a process each time" : "one process");
        fs::remove_all(casa(".velandrino-supporto"));
        auto ricordo = std::make_unique<comune::RicordoNode>();
        const auto sistema = node_in(casa(".local/bin"), "v22.0.0");
        const auto versione = [&] {
            if (nuovo_processo) ricordo = std::make_unique<comune::RicordoNode>();
            const auto scelta = ricordo->scegli(home());
            return scelta ? scelta->origine + " " + scelta->versione : std::string("nessuno");
        };
        EXPECT_EQ(versione(), "sistema v22.0.0");
        scrivi_file(casa(".local/bin/versione"), "v23.0.0\n");
        EXPECT_EQ(versione(), "sistema v22.0.0");

        // Upgraded in place: the same path, another file.
        std::ofstream(sistema, std::ios::app) << "# aggiornato\n";
        EXPECT_EQ(versione(), "sistema v23.0.0");

        // A copy in the support folder that does not match the files found is set aside.
        scrivi_file(casa(".local/bin/versione"), "v24.0.0\n");
        scrivi_file(casa(".velandrino-supporto/node-scelto.json"), "{\"base\": 1}");
        EXPECT_EQ(versione(), nuovo_processo ? "sistema v24.0.0" : "sistema v23.0.0");

        fs::remove(sistema);
        const auto incorporato = node_in(fuori("app"), "v20.11.0");
        VariabileTemporanea app("VRK_NODE_INCORPORATO", incorporato.string());
        EXPECT_EQ(versione(), "incorporato v20.11.0");
        fs::remove(incorporato);
        EXPECT_EQ(versione(), "nessuno");
    }
}

TEST_F(CasaFinta, NascostoSiCercaSoloNellaCasa) {
    const auto fuori_casa = node_in(fuori("bin"), "v22.0.0");
    EXPECT_EQ(comune::trova_in_cartelle_node("node", home()), fuori_casa.string());
    {
        VariabileTemporanea nascondi("VRK_NASCONDI", "claude,node");
        EXPECT_EQ(comune::trova_in_cartelle_node("node", home()), std::nullopt);
        const auto in_casa = node_in(casa(".claude/local"), "v22.0.0");
        EXPECT_EQ(comune::trova_in_cartelle_node("node", home()), in_casa.string());
    }
    // Items are compared byte for byte, without trimming.
    VariabileTemporanea spazi("VRK_NASCONDI", " node");
    EXPECT_EQ(comune::trova_in_cartelle_node("node", home()), fuori_casa.string());
}

TEST_F(CasaFinta, PrefissoNpmDelFileDellaCasa) {
    scrivi_file(casa(".npmrc"), "prefix = ${HOME}/npm-globale\n");
    EXPECT_EQ(comune::cartelle_ricerca_node(home()).back(), home() + "/npm-globale/bin");
    const auto claude = metti_finto(casa("npm-globale/bin"), "claude.sh", "claude");
    EXPECT_EQ(comune::trova_claude(home()), claude.string());
}

TEST_F(CasaFinta, ClaudeDallaVariabileDiProva) {
    const auto finto = metti_finto(fuori("altrove"), "claude.sh", "claude");
    VariabileTemporanea bin("VRK_CLAUDE_BIN", finto.string());
    EXPECT_EQ(comune::trova_claude(home()), finto.string());
    VariabileTemporanea mancante("VRK_CLAUDE_BIN", fuori("manca").string());
    EXPECT_EQ(comune::trova_claude(home()), std::nullopt);
    // A blank override counts as unset, and in dry-run mode nothing else is tried beyond the folders.
    VariabileTemporanea vuota("VRK_CLAUDE_BIN", "   ");
    EXPECT_EQ(comune::trova_claude(home()), std::nullopt);
}

class CasaVera : public CasaFinta {
protected:
    CasaVera() : CasaFinta(false) {}
};

TEST_F(CasaVera, VariabiliDiProvaIgnorateFuoriDalSecco) {
    const auto finto = metti_finto(fuori("altrove"), "claude.sh", "claude");
    VariabileTemporanea bin("VRK_CLAUDE_BIN", finto.string());
    VariabileTemporanea python("VRK_PYTHON", finto.string());
    EXPECT_NE(comune::trova_claude(home()), finto.string());
    EXPECT_NE(comune::scegli_python(), finto.string());
}

TEST_F(CasaVera, ClaudeInstallatoDopoLAvvioTrovatoDalProfilo) {
    const auto claude = metti_finto(casa("nuovo"), "claude.sh", "claude");
    scrivi_file(casa(".profile"), "echo benvenuto\nPATH=\"$HOME/nuovo:$PATH\"\n");
    VariabileTemporanea casa_vera("HOME", home());
    auto uscita = comune::esegui_processo(comune::posix::comando_ricerca_claude(), std::nullopt, 20);
    ASSERT_TRUE(uscita) << uscita.error().messaggio;
    EXPECT_EQ(comune::posix::scegli_claude(uscita->uscita, processo::e_eseguibile), claude.string());
}

TEST(RicercaClaude, SceltaDallElencoWindows) {
    // Windows file names compare without regard to case.
    const std::set<std::string> esistono = {"c:\\users\\anna\\appdata\\roaming\\npm\\claude.cmd",
                                            "c:\\users\\anna\\.local\\bin\\claude.exe"};
    const auto esiste = [&](const std::string& p) { return esistono.contains(testo::minuscolo_ascii(p)); };
    struct Caso {
        const char* nome;
        std::string_view uscita;
        std::optional<std::string> atteso;
    };
    const Caso casi[] = {
        {"l'exe vince sul cmd che lo precede",
         "C:\\Users\\anna\\AppData\\Roaming\\npm\\claude.cmd\r\nC:\\Users\\anna\\.local\\bin\\claude.exe\r\n",
         "C:\\Users\\anna\\.local\\bin\\claude.exe"},
        {"solo il cmd, con BOM e spazi", "\xEF\xBB\xBF  C:/Users/anna/AppData/Roaming/npm/CLAUDE.CMD  \n",
         "C:\\Users\\anna\\AppData\\Roaming\\npm\\CLAUDE.CMD"},
        {"un exe che non esiste piu", "C:\\Vecchio\\claude.exe\nC:\\Users\\anna\\AppData\\Roaming\\npm\\claude.cmd\n",
         "C:\\Users\\anna\\AppData\\Roaming\\npm\\claude.cmd"},
        {"righe non assolute", "claude.exe\n\\\\server\\claude.exe\n", std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(comune::windows::scegli_claude(caso.uscita, esiste), caso.atteso);
    }
    const auto comando = comune::windows::comando_ricerca_claude("C:\\Windows\\");
    EXPECT_EQ(comando.programma, "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
    ASSERT_EQ(comando.argomenti.size(), 6u);
    EXPECT_TRUE(comando.argomenti[5].find("Get-Command -Name 'claude' -CommandType Application") != std::string::npos);
}

TEST(RicercaClaude, SceltaDalPathDelProfilo) {
    const auto esiste = [](const std::string& p) { return p == "/home/anna/.npm/bin/claude"; };
    EXPECT_EQ(comune::posix::scegli_claude("ciao\nvrk-path=/usr/bin:relativa:/home/anna/.npm/bin\n", esiste),
              "/home/anna/.npm/bin/claude");
    EXPECT_EQ(comune::posix::scegli_claude("vrk-path=/home/anna/.npm/bin\nvrk-path=/usr/bin\n", esiste), std::nullopt);
    EXPECT_EQ(comune::posix::scegli_claude("niente\n", esiste), std::nullopt);
}

TEST(RicercaClaude, RicordoDelRisultato) {
    comune::RicordoRicerca ricordo;
    int ricerche = 0;
    std::optional<std::string> risposta;
    bool esiste = true;
    const auto ricerca = [&] {
        ++ricerche;
        return risposta;
    };
    const auto esistenza = [&](const std::string&) { return esiste; };
    const auto t0 = std::chrono::steady_clock::now();

    EXPECT_EQ(ricordo.cerca(ricerca, esistenza, t0), std::nullopt);
    EXPECT_EQ(ricordo.cerca(ricerca, esistenza, t0 + 59s), std::nullopt);
    EXPECT_EQ(ricerche, 1);  // a negative answer holds for 60 seconds
    risposta = "/opt/claude";
    EXPECT_EQ(ricordo.cerca(ricerca, esistenza, t0 + 61s), "/opt/claude");
    EXPECT_EQ(ricordo.cerca(ricerca, esistenza, t0 + 3600s), "/opt/claude");
    EXPECT_EQ(ricerche, 2);  // a found path is reused while it exists
    esiste = false;
    risposta = std::nullopt;
    EXPECT_EQ(ricordo.cerca(ricerca, esistenza, t0 + 3601s), std::nullopt);
    EXPECT_EQ(ricerche, 3);
}

TEST(Python, CandidatiInOrdine) {
    percorsi::AmbienteUtente w;
    w.home = "C:\\Users\\anna";
    w.localappdata = "C:\\Users\\anna\\AppData\\Local";
    w.appdata = "C:\\Users\\anna\\AppData\\Roaming";
    w.programfiles = "C:\\Program Files";
    w.path = "C:\\Tools;C:\\Users\\anna\\AppData\\Local\\Microsoft\\WindowsApps";
    const auto candidati = comune::windows::candidati_python("C:\\App\\resources", w);
    ASSERT_GE(candidati.size(), 9u);
    EXPECT_EQ(candidati[0], "C:\\App\\resources\\python\\python.exe");
    EXPECT_EQ(candidati[1], "C:\\Users\\anna\\AppData\\Local\\Programs\\Python\\Python313\\python.exe");
    EXPECT_EQ(candidati[2], "C:\\Program Files\\Python313\\python.exe");
    EXPECT_EQ(candidati[8], "C:\\Program Files\\Python310\\python.exe");
    // Python 3.12 for the user and 3.13 under Program Files: the version order comes first.
    const std::set<std::string> presenti = {"C:\\Users\\anna\\AppData\\Local\\Programs\\Python\\Python312\\python.exe",
                                            "C:\\Program Files\\Python313\\python.exe"};
    const auto primo = std::find_if(candidati.begin(), candidati.end(), [&](auto& c) { return presenti.contains(c); });
    EXPECT_EQ(*primo, "C:\\Program Files\\Python313\\python.exe");
    for (const auto& c : candidati) {
        EXPECT_TRUE(c.ends_with(".exe")) << c;
        EXPECT_EQ(c.find("WindowsApps"), std::string::npos) << c;
    }
    percorsi::AmbienteUtente p;
    p.home = "/home/anna";
    p.path = "/opt/py/bin";
    const auto posix = comune::posix::candidati_python("/app/resources", p);
    ASSERT_GE(posix.size(), 3u);
    EXPECT_EQ(posix[0], "/app/resources/python/bin/python3");
    EXPECT_EQ(posix[1], "/home/anna/.local/bin/python3");
    EXPECT_EQ(posix[2], "/opt/py/bin/python3");
}

TEST_F(CasaFinta, StrumentiPresenti) {
    struct Caso {
        std::optional<std::string> valore;
        bool presenti;
    };
    const Caso casi[] = {{"0", false}, {"00", true}, {"", true}, {"1", true}};
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.valore.value_or("(unset)"));
        VariabileTemporanea v("VRK_STRUMENTI_APPLE", caso.valore);
        EXPECT_EQ(comune::strumenti_presenti(), caso.presenti);
    }
    VariabileTemporanea assente("VRK_STRUMENTI_APPLE", std::nullopt);
    EXPECT_EQ(comune::strumenti_presenti(), comune::trova_python().has_value());
}

TEST_F(CasaFinta, PythonScelto) {
    const auto finto = metti_finto(fuori("py"), "registra.sh", "python3");
    {
        VariabileTemporanea python("VRK_PYTHON", finto.string());
        EXPECT_EQ(comune::scegli_python(), finto.string());
    }
    VariabileTemporanea vuoto("VRK_PYTHON", " ");
    VariabileTemporanea path("PATH", fuori("py").string());
    EXPECT_EQ(comune::trova_python(), finto.string());
    VariabileTemporanea nessuno("PATH", fuori("vuota").string());
    if (!comune::trova_python()) {
        EXPECT_EQ(comune::scegli_python(), "python3");
    }
}

}  // namespace
}  // namespace vrk
