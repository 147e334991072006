#include "app/comune/kit.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"
#include "unita/processi/aiuti.hpp"

#include <gtest/gtest.h>

#include <map>

namespace vrk {
namespace {

using namespace prova;
namespace fs = std::filesystem;

constexpr std::string_view variabili_outlook[] = {"DORVANTA_OUTLOOK_API", "DORVANTA_OUTLOOK_TIMEOUT"};
constexpr comune::ModuloKit outlook{
    .cartella = "collega-outlook",
    .script = "collega_outlook.py",
    .chiave = "outlook",
    .nome = "Outlook",
    .formato_account = "dorvanta-outlook-account/1",
    .formato_proposta = "dorvanta-outlook-proposta/1",
    .variabili = variabili_outlook,
    .variabile_app = "VRK_OUTLOOK_MODULO_APP",
};

// The last value that the description sets for a name.
std::optional<std::string> impostata(const processo::DescrizioneComando& d, std::string_view nome) {
    std::optional<std::string> valore;
    for (const auto& [n, v] : d.imposta)
        if (n == nome) valore = v;
    return valore;
}

// The fake python's record: its arguments, working folder, environment and input.
struct Registro {
    std::vector<std::string> argomenti;
    std::string cartella, ingresso;
    std::map<std::string, std::string> ambiente;
};

Registro leggi_registro(const fs::path& file) {
    Registro r;
    const auto contenuto = leggi_file(file).value_or("");
    for (auto riga : testo::righe(contenuto)) {
        const auto uguale = riga.find('=');
        const auto chiave = riga.substr(0, uguale), valore = riga.substr(uguale + 1);
        if (chiave == "arg") r.argomenti.emplace_back(valore);
        if (chiave == "cartella") r.cartella = valore;
        if (chiave == "ingresso") r.ingresso = valore;
        if (chiave == "env") {
            const auto secondo = valore.find('=');
            r.ambiente[std::string(valore.substr(0, secondo))] = valore.substr(secondo + 1);
        }
    }
    return r;
}

TEST(VersioneModulo, Lettura) {
    struct Caso {
        const char* nome;
        std::string_view contenuto;
        std::optional<comune::VersioneModulo> attesa;
    };
    const Caso casi[] = {
        {"tre numeri", "#!/usr/bin/env python3\nVERSIONE = \"1.4.0\"\n", comune::VersioneModulo{1, 4, 0}},
        {"due numeri", "VERSIONE = \"1.4\"\n", std::nullopt},
        {"quattro numeri", "VERSIONE = \"1.4.0.9\"\r\n", comune::VersioneModulo{1, 4, 0}},
        {"spazio in testa", "  VERSIONE = \"1.4.0\"\nVERSIONE = \"2.0.0\"\n", comune::VersioneModulo{2, 0, 0}},
        {"la prima decide", "VERSIONE = \"x.1.0\"\nVERSIONE = \"2.0.0\"\n", std::nullopt},
        {"segno piu", "VERSIONE = \"+1.+2.3\"", comune::VersioneModulo{1, 2, 3}},
        {"oltre 32 bit", "VERSIONE = \"4294967296.0.0\"\n", std::nullopt},
        {"senza virgolette di chiusura", "VERSIONE = \"3.2.1", comune::VersioneModulo{3, 2, 1}},
        {"nessuna riga", "print('ciao')\n", std::nullopt},
    };
    CartellaTemporanea cartella;
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        scrivi_file(cartella / "modulo.py", caso.contenuto);
        EXPECT_EQ(comune::leggi_versione_modulo((cartella / "modulo.py").string()), caso.attesa);
    }
    EXPECT_EQ(comune::leggi_versione_modulo((cartella / "manca.py").string()), std::nullopt);
}

TEST(ScriptModulo, SoloUnFileVero) {
    CartellaTemporanea kit;
    const auto cartella = kit / "moduli" / "collega-outlook";
    EXPECT_EQ(comune::script_modulo(outlook, kit.testo()), std::nullopt);
    fs::create_directories(cartella / "collega_outlook.py");
    EXPECT_EQ(comune::script_modulo(outlook, kit.testo()), std::nullopt);
    fs::remove(cartella / "collega_outlook.py");
    fs::create_directories(kit / "altrove");
    fs::create_directory_symlink(kit / "altrove", cartella / "collega_outlook.py");
    EXPECT_EQ(comune::script_modulo(outlook, kit.testo()), std::nullopt);
    fs::remove(cartella / "collega_outlook.py");
    scrivi_file(cartella / "collega_outlook.py", "VERSIONE = \"1.0.0\"\n");
    EXPECT_EQ(comune::script_modulo(outlook, kit.testo()), (cartella / "collega_outlook.py").string());
}

TEST(ScriptModulo, CopiaDellApplicazione) {
    VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", "1");
    {
        VariabileTemporanea app("VRK_OUTLOOK_MODULO_APP", "/tmp/finto.py");
        EXPECT_EQ(comune::script_modulo_app(outlook).value(), "/tmp/finto.py");
    }
    EXPECT_EQ(comune::script_modulo_app(outlook).value(),
              *comune::cartella_eseguibile() + "/resources/pannello/moduli/collega-outlook/collega_outlook.py");
}

class PythonFinto : public ::testing::Test {
protected:
    PythonFinto() : m_python("VRK_PYTHON", metti_finto(m_cartella / "py", "registra.sh", "python3").string()) {}
    fs::path registro() const { return m_cartella / "registro"; }

    CartellaTemporanea m_cartella;
    VariabileTemporanea m_secco{"VRK_INSTALLER_DRY_RUN", "1"};
    VariabileTemporanea m_python;
    VariabileTemporanea m_registro{"FINTO_REGISTRO", registro().string()};
};

TEST_F(PythonFinto, ModuloEseguitoConIlSuoAmbiente) {
    VariabileTemporanea ingresso("FINTO_INGRESSO", "1");
    VariabileTemporanea stampa("FINTO_STAMPA", "{\"ok\":true}");
    const std::vector<std::string> argomenti = {"stato", "--json"};
    auto r = comune::esegui_modulo_python(outlook, m_cartella.testo(), "/home/anna", "/kit/collega_outlook.py",
                                          argomenti, "dati", 10, {{"DORVANTA_OUTLOOK_API", "http://127.0.0.1:9"}});
    ASSERT_TRUE(r) << r.error().messaggio;
    EXPECT_EQ(r->uscita, "{\"ok\":true}\n");
    const auto visto = leggi_registro(registro());
    EXPECT_EQ(visto.argomenti, (std::vector<std::string>{"/kit/collega_outlook.py", "stato", "--json"}));
    EXPECT_EQ(visto.cartella, m_cartella.testo());
    EXPECT_EQ(visto.ingresso, "dati");
    EXPECT_EQ(visto.ambiente.at("PYTHONDONTWRITEBYTECODE"), "1");
    EXPECT_EQ(visto.ambiente.at("PYTHONIOENCODING"), "utf-8");
    EXPECT_EQ(visto.ambiente.at("BROWSER"), "true");
    EXPECT_EQ(visto.ambiente.at("HOME"), "/home/anna");
    EXPECT_EQ(visto.ambiente.at("DORVANTA_OUTLOOK_API"), "http://127.0.0.1:9");
}

TEST_F(PythonFinto, TempoScadutoColNomeDelModulo) {
    // The fake child stands in for Python: its "script" is the step that makes it sleep.
    VariabileTemporanea python("VRK_PYTHON", finto_figlio());
    const std::vector<std::string> argomenti = {"30"};
    for (bool inglese : {false, true}) {
        imposta_inglese(inglese);
        auto r = comune::esegui_modulo_python(outlook, m_cartella.testo(), "/home/anna", "dormi", argomenti,
                                              std::nullopt, 1, {});
        imposta_inglese(false);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().tipo, TipoErrore::TempoScaduto);
        EXPECT_EQ(r.error().messaggio, inglese ? "Outlook is taking too long: try again in a moment."
                                               : "Outlook ci sta mettendo troppo: riprova tra poco.");
    }
}

TEST_F(PythonFinto, ArgomentiPython) {
    const std::vector<std::string> argomenti = {"a", "b"};
    EXPECT_EQ(comune::argomenti_python("/kit/x.py", argomenti),
              (std::vector<std::string>{(m_cartella / "py" / "python3").string(), "/kit/x.py", "a", "b"}));
}

TEST_F(PythonFinto, AmbienteDelloScriptDelKit) {
    const auto node = metti_finto(m_cartella / "node", "node.sh", "node");
    VariabileTemporanea wa("VRK_WA_NODE", node.string());
    VariabileTemporanea kit("KIT_X", "no");
    VariabileTemporanea opzioni("NODE_OPTIONS", "--x");
    const std::vector<std::string> argomenti = {"/kit/collega_whatsapp.py", "verifica", "--json"};
    const auto d = comune::ambiente_script_kit("/lavoro", "/home/anna", "/usr/bin/python3", argomenti);
    EXPECT_EQ(d.programma, "/usr/bin/python3");
    EXPECT_EQ(d.argomenti, argomenti);
    EXPECT_EQ(d.cartella_lavoro, "/lavoro");
    EXPECT_EQ(impostata(d, "PYTHONDONTWRITEBYTECODE"), "1");
    EXPECT_EQ(impostata(d, "PYTHONIOENCODING"), "utf-8");
    EXPECT_EQ(impostata(d, "DORVANTA_PYTHON"), (m_cartella / "py" / "python3").string());
    EXPECT_EQ(impostata(d, "DORVANTA_NODE"), node.string());
    EXPECT_EQ(impostata(d, "HOME"), "/home/anna");
    EXPECT_TRUE(impostata(d, "PATH").value_or("").starts_with((m_cartella / "node").string() + ":"));
    EXPECT_EQ(impostata(d, "DORVANTA_SERVIZI_WINDOWS"),
              *comune::cartella_risorse() + "/pannello/servizi-linux.mjs");
    for (const auto& tolta : {"KIT_X", "NODE_OPTIONS"})
        EXPECT_NE(std::find(d.togli.begin(), d.togli.end(), tolta), d.togli.end()) << tolta;
}

TEST_F(PythonFinto, SenzaNodeNienteDorvantaNode) {
    CartellaTemporanea casa;
    VariabileTemporanea nascondi("VRK_NASCONDI", "node");
    VariabileTemporanea incorporato("VRK_NODE_INCORPORATO", (casa / "manca").string());
    VariabileTemporanea path("PATH", "/usr/bin:/bin");
    const auto d = comune::ambiente_script_kit("/lavoro", casa.testo(), "python3", {});
    EXPECT_EQ(impostata(d, "DORVANTA_NODE"), std::nullopt);
    EXPECT_EQ(impostata(d, "PATH"), "/usr/bin:/bin");
}

TEST_F(PythonFinto, ScriptConAmbienteDelKit) {
    const std::vector<std::string> argomenti = {"verifica"};
    auto r = comune::esegui_python_con_ambiente_kit(m_cartella.testo(), "/home/anna", "/kit/s.py", argomenti, 10);
    ASSERT_TRUE(r) << r.error().messaggio;
    const auto visto = leggi_registro(registro());
    EXPECT_EQ(visto.argomenti, (std::vector<std::string>{"/kit/s.py", "verifica"}));
    EXPECT_EQ(visto.ambiente.at("DORVANTA_PYTHON"), (m_cartella / "py" / "python3").string());
}

TEST(AmbienteKit, VariabiliDiProvaIgnorateFuoriDalSecco) {
    CartellaTemporanea cartella;
    VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", std::nullopt);
    VariabileTemporanea wa("VRK_WA_NODE", (cartella / "node").string());
    VariabileTemporanea python("VRK_PYTHON", (cartella / "python3").string());
    const auto d = comune::ambiente_script_kit("/lavoro", cartella.testo(), "python3", {});
    EXPECT_NE(impostata(d, "DORVANTA_NODE"), (cartella / "node").string());
    EXPECT_EQ(impostata(d, "DORVANTA_PYTHON"), comune::trova_python().value_or("python3"));
}

}  // namespace
}  // namespace vrk
