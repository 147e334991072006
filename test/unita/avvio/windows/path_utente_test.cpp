// The user PATH on Windows, end to end on the registry: the Claude terminal link adds its folder to
// HKCU\Environment\Path with the value's type kept, and the uninstaller's clean-up takes out only
// what the link added, so that the value is back as it was, down to its absence when the link
// made it. The value is put back after the test.
#include "app/avvio/avvio.hpp"
#include "app/claude/claude.hpp"
#include "app/comune/path_app.hpp"
#include "piattaforma/path_utente.hpp"
#include "piattaforma/percorsi.hpp"
#include "supporto/supporto.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace vrk::avvio {
namespace {

using prova::CartellaTemporanea;
using prova::VariabileTemporanea;

// The value deleted, through the registry itself.
void togli_valore() {
    if (HKEY chiave = nullptr;
        ::RegOpenKeyExW(HKEY_CURRENT_USER, L"Environment", 0, KEY_SET_VALUE, &chiave) == ERROR_SUCCESS) {
        ::RegDeleteValueW(chiave, L"Path");
        ::RegCloseKey(chiave);
    }
}

// The registry value as the test found it, written back at its end (deleted when there was none).
class PathTenuto {
public:
    PathTenuto() : m_prima(path_utente::leggi_path_utente({}).value_or(std::nullopt)) {}
    ~PathTenuto() {
        if (m_prima)
            (void)path_utente::scrivi_path_utente({}, m_prima->testo, m_prima->tipo);
        else
            togli_valore();
    }
    PathTenuto(const PathTenuto&) = delete;
    PathTenuto& operator=(const PathTenuto&) = delete;

private:
    std::optional<path_utente::ValorePath> m_prima;
};

// The value as it stands, or nothing when there is none.
std::optional<path_utente::ValorePath> valore_attuale() {
    auto letto = path_utente::leggi_path_utente({});
    EXPECT_TRUE(letto) << letto.error().messaggio;
    return letto ? *letto : std::nullopt;
}

TEST(PathUtenteWindows, IlCollegamentoAggiungeLaPuliziaRiportaComEra) {
    PathTenuto tenuto;
    // The value the customer had: one with their own folders, an empty one, none at all (the
    // application then made it, and takes it away again).
    const struct {
        const char* nome;
        std::optional<path_utente::ValorePath> prima;
    } casi[] = {
        {"con le cartelle del cliente",
         path_utente::ValorePath{"%USERPROFILE%\\bin;C:\\Strumenti", path_utente::TipoValore::Espandibile}},
        {"semplice e vuoto", path_utente::ValorePath{"", path_utente::TipoValore::Semplice}},
        {"assente", std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        // A profile under the temporary folder, where dry-run mode writes for real.
        CartellaTemporanea casa;
        VariabileTemporanea profilo("USERPROFILE", casa.testo());
        VariabileTemporanea locale("LOCALAPPDATA", prova::utf8(casa / "AppData" / "Local"));
        VariabileTemporanea roaming("APPDATA", prova::utf8(casa / "AppData" / "Roaming"));
        VariabileTemporanea secco("VRK_INSTALLER_DRY_RUN", "1");
        const std::string home = casa.testo();
        // Claude Code where its installer puts it, in a folder that the user PATH lacks.
        const auto claude = prova::utf8(casa / ".local" / "bin" / "claude.exe");
        prova::scrivi_file(claude, "");
        if (caso.prima)
            ASSERT_TRUE(path_utente::scrivi_path_utente({}, caso.prima->testo, caso.prima->tipo));
        else
            togli_valore();

        const auto collegato = claude::collega_path_utente(home, claude);
        ASSERT_TRUE(collegato) << collegato.error().messaggio;
        EXPECT_EQ(*collegato, "fatto");
        const auto dopo = valore_attuale();
        ASSERT_TRUE(dopo);
        // A new value is expandable; one that was there keeps its type.
        EXPECT_EQ(dopo->tipo, caso.prima ? caso.prima->tipo : path_utente::TipoValore::Espandibile);
        // Claude's folder, and the folder of the Node copy for the terminal when the build has its own.
        const auto locale_bin = percorsi::unisci_percorso(home, {".local", "bin"});
        const auto atteso = caso.prima && !caso.prima->testo.empty() ? caso.prima->testo + ";" + locale_bin : locale_bin;
        EXPECT_TRUE(dopo->testo.starts_with(atteso)) << dopo->testo;

        const auto righe = pulisci();
        EXPECT_TRUE(std::ranges::any_of(righe, [](const std::string& r) {
            return r.starts_with("PATH dell'utente: tolte le voci dell'app (");
        })) << testing::PrintToString(righe);
        const auto tornato = valore_attuale();
        ASSERT_EQ(tornato.has_value(), caso.prima.has_value()) << (tornato ? tornato->testo : "");
        if (caso.prima) {
            EXPECT_EQ(tornato->testo, caso.prima->testo);
            EXPECT_EQ(tornato->tipo, caso.prima->tipo);
        }
    }
}

} // namespace
} // namespace vrk::avvio
