#include "app/ricomincia/ricomincia.hpp"
#include "app/scrivania/scrivania.hpp"
#include "supporto/supporto.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace vrk::ricomincia {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(Comuni, StessaCartella) {
    prova::CartellaTemporanea c;
    fs::create_directories(c / "Kit");
    fs::create_directories(c / "kit");
    fs::create_directory_symlink(c / "Kit", c / "collegamento");
    struct Caso {
        std::string a, b;
        bool stessa;
    };
    const Caso casi[] = {
        {(c / "Kit").string(), (c / "collegamento").string(), true},
        {(c / "Kit").string(), c.testo() + "//Kit/", true},
        {(c / "Kit").string(), (c / "kit").string(), false},  // names are case-sensitive here
        {(c / "manca").string(), c.testo() + "/manca/", true},
        {(c / "manca").string(), (c / "Manca").string(), false},
        {(c / "Kit").string(), (c / "manca").string(), false},
    };
    for (const auto& caso : casi) EXPECT_EQ(stessa_cartella(caso.a, caso.b), caso.stessa) << caso.a << " / " << caso.b;
}

TEST(Comuni, MostraPercorso) {
    struct Caso {
        std::string_view percorso, attesa;
    };
    const Caso casi[] = {
        {"/home/anna", "~"},
        {"/home/anna/", "~"},
        {"/home/anna/Documenti/Kit", "~/Documenti/Kit"},
        {"/home/anna2/Kit", "/home/anna2/Kit"},
        {"/srv/Kit", "/srv/Kit"},
        {"/srv/K\xFFit", "/srv/K\uFFFDit"},
    };
    for (const auto& caso : casi) EXPECT_EQ(mostra_percorso(caso.percorso, "/home/anna"), caso.attesa) << caso.percorso;
    EXPECT_EQ(dominio_launchd(), "gui/501");
}

TEST(Comuni, ServiziInstallati) {
    prova::CartellaTemporanea casa;
    const auto servizi = casa / "dorvanta" / "servizi";
    prova::scrivi_file(servizi / "com.dorvanta.telegram" / "guardiano.json", "{}");
    prova::scrivi_file(servizi / "com.dorvanta.ascolto" / "guardiano.json", "{}");
    fs::create_directories(servizi / "com.dorvanta.x");                         // no guardiano.json
    fs::create_directories(servizi / "com.dorvanta.cartella" / "guardiano.json");  // a folder
    prova::scrivi_file(servizi / "com.altro.y" / "guardiano.json", "{}");
    EXPECT_EQ(servizi_installati(casa.testo()),
              (std::vector<std::string>{(servizi / "com.dorvanta.ascolto").string(), (servizi / "com.dorvanta.telegram").string()}));
    EXPECT_TRUE(servizi_installati((casa / "manca").string()).empty());
}

TEST(Comuni, NomeLibero) {
    prova::CartellaTemporanea c;
    const auto kit = (c / "Kit").string();
    EXPECT_EQ(nome_libero(kit, "2025-03-14-0930"), kit + "-vecchia-2025-03-14-0930");
    fs::create_directories(kit + "-vecchia-2025-03-14-0930");
    prova::scrivi_file(kit + "-vecchia-2025-03-14-0930-2", "anche un file occupa il nome");
    EXPECT_EQ(nome_libero(kit, "2025-03-14-0930"), kit + "-vecchia-2025-03-14-0930-3");
    EXPECT_EQ(nome_libero("/", "senza-data"), "/cartella-vecchia-senza-data");
}

TEST(Comuni, RinominaConAttesa) {
    struct Caso {
        std::string nome;
        std::vector<int> risposte;  // what each attempt answers; the last one repeats
        int esito;
        std::size_t tentativi;
    };
    const Caso casi[] = {
        {"riesce al quarto", {EBUSY, EBUSY, ETXTBSY, 0}, 0, 4},
        {"un errore che non passa", {EACCES}, EACCES, 1},
        {"occupata per sempre", {EBUSY}, EBUSY, 0},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        std::size_t n = 0;
        const auto inizio = std::chrono::steady_clock::now();
        const int esito = rinomina_con_attesa("a", "b", {200ms, 20ms}, [&](const std::string&, const std::string&) {
            return caso.risposte[std::min(n++, caso.risposte.size() - 1)];
        });
        EXPECT_EQ(esito, caso.esito);
        if (caso.tentativi) {
            EXPECT_EQ(n, caso.tentativi);
        } else {
            EXPECT_GE(std::chrono::steady_clock::now() - inizio, 200ms);
            EXPECT_LT(std::chrono::steady_clock::now() - inizio, 1s);
        }
    }
    EXPECT_TRUE(windows::da_riprovare(5));
    EXPECT_TRUE(windows::da_riprovare(32));
    EXPECT_FALSE(windows::da_riprovare(2));
}

TEST(Comuni, RinominaNonSostituisceMai) {
    prova::CartellaTemporanea c;
    fs::create_directories(c / "a" / "dentro");
    fs::create_directories(c / "vuota");
    EXPECT_EQ(rinomina_senza_sostituire((c / "a").string(), (c / "vuota").string()), EEXIST);
    EXPECT_TRUE(fs::exists(c / "a" / "dentro"));
    EXPECT_EQ(rinomina_senza_sostituire((c / "a").string(), (c / "b").string()), 0);
    EXPECT_TRUE(fs::exists(c / "b" / "dentro"));
}

TEST(Comuni, ScriptDelCollegamentoSuWindows) {
    const auto script = windows::script_collegamento("Velandrino VRK77 (cartella)", "Collegamento creato da Velandrino VRK77",
                                                     "C:\\Users\\cliente\\L'ufficio");
    EXPECT_TRUE(script.starts_with("$ErrorActionPreference = 'Stop'\ntry {\n  [Console]::OutputEncoding = [System.Text.Encoding]::UTF8\n"
                                   "  $file = Join-Path ([Environment]::GetFolderPath('Desktop')) ('Velandrino VRK77 (cartella)' + '.lnk')\n"));
    EXPECT_NE(script.find("  if ($c.Description -ne 'Collegamento creato da Velandrino VRK77') { exit 0 }\n"), std::string::npos);
    EXPECT_NE(script.find("(($c.TargetPath -eq 'C:\\Users\\cliente\\L''ufficio') -or -not (Test-Path -LiteralPath $c.TargetPath))"),
              std::string::npos);
    EXPECT_TRUE(script.ends_with("} catch { exit 1 }\n"));
}

TEST(Comuni, PowerShellCercaIlCollegamentoENeLeggeLaPrimaRiga) {
    const auto comando = windows::comando_collegamento("C:\\Windows", "C:\\Users\\cliente\\Kit");
    EXPECT_EQ(comando.programma, "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
    ASSERT_EQ(comando.argomenti.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(comando.argomenti.begin(), comando.argomenti.begin() + 5),
              (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command"}));
    EXPECT_EQ(comando.argomenti[5], windows::script_collegamento("Velandrino VRK77 (cartella)",
                                                                 "Collegamento creato da Velandrino VRK77",
                                                                 "C:\\Users\\cliente\\Kit"));
    EXPECT_EQ(comando.console, processo::Console::Nascosta);

    struct Caso {
        std::string_view uscita;
        std::optional<std::string> attesa;
    };
    const Caso casi[] = {
        {"", std::nullopt},
        {" \r\n\t\n", std::nullopt},
        {"C:\\Users\\cliente\\Desktop\\Velandrino VRK77 (cartella).lnk\r\n",
         "C:\\Users\\cliente\\Desktop\\Velandrino VRK77 (cartella).lnk"},
        {"\r\n  C:\\D\\a.lnk  \r\nseconda riga\r\n", "C:\\D\\a.lnk"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.uscita);
        EXPECT_EQ(windows::riga_collegamento(caso.uscita), caso.attesa);
    }
}

class Collegamento : public ::testing::Test, protected prova::CasaProva {
protected:
    prova::VariabileTemporanea config{"XDG_CONFIG_HOME", (casa / ".config").string()};
    fs::path file = casa / "Desktop" / "Velandrino VRK77 (cartella).desktop";
    void scrivi(const fs::path& bersaglio, std::string_view commento = scrivania::segno_collegamento) {
        auto testo = scrivania::posix::testo_collegamento(bersaglio.string());
        testo = testo.replace(testo.find(scrivania::segno_collegamento), scrivania::segno_collegamento.size(), commento);
        prova::scrivi_file(file, testo);
    }
};

TEST_F(Collegamento, SoloIlNostroVersoLaCartellaOVersoNiente) {
    fs::create_directories(casa / "Kit");
    fs::create_directories(casa / "Altra");
    EXPECT_EQ(cerca_collegamento_scrivania((casa / "Kit").string()), std::nullopt);
    scrivi(casa / "Kit");
    EXPECT_EQ(cerca_collegamento_scrivania((casa / "Kit").string()), file.string());
    EXPECT_EQ(cerca_collegamento_scrivania((casa / "Altra").string()), std::nullopt);
    scrivi(casa / "Sparita");
    EXPECT_EQ(cerca_collegamento_scrivania((casa / "Altra").string()), file.string());
    scrivi(casa / "Kit", "Fatto da me");
    EXPECT_EQ(cerca_collegamento_scrivania((casa / "Kit").string()), std::nullopt);
}

}  // namespace
}  // namespace vrk::ricomincia
