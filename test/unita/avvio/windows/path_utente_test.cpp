// The user PATH on Windows, end to end on the registry: the Claude terminal link adds its folder to
// HKCU\Environment\Path with the value's type kept, and the uninstaller's clean-up takes out only
// what the link added, so that the value is back as it was. The value is put back after the test.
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

// The registry value as the test found it, written back at its end (deleted when there was none).
class PathTenuto {
public:
    PathTenuto() : m_prima(path_utente::leggi_path_utente({}).value_or(std::nullopt)) {}
    ~PathTenuto() {
        if (m_prima) {
            (void)path_utente::scrivi_path_utente({}, m_prima->testo, m_prima->tipo);
        } else if (HKEY chiave = nullptr; ::RegOpenKeyExW(HKEY_CURRENT_USER, L"Environment", 0, KEY_SET_VALUE,
                                                          &chiave) == ERROR_SUCCESS) {
            ::RegDeleteValueW(chiave, L"Path");
            ::RegCloseKey(chiave);
        }
    }
    PathTenuto(const PathTenuto&) = delete;
    PathTenuto& operator=(const PathTenuto&) = delete;

private:
    std::optional<path_utente::ValorePath> m_prima;
};

TEST(PathUtenteWindows, IlCollegamentoAggiungeLaPuliziaRiportaComEra) {
    PathTenuto tenuto;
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

    const std::string prima = "%USERPROFILE%\\bin;C:\\Strumenti";
    ASSERT_TRUE(path_utente::scrivi_path_utente({}, prima, path_utente::TipoValore::Espandibile));
    const auto posto = comune::posto_path_utente(home);

    const auto collegato = claude::collega_path_utente(home, claude);
    ASSERT_TRUE(collegato) << collegato.error().messaggio;
    EXPECT_EQ(*collegato, "fatto");
    const auto dopo = path_utente::leggi_path_utente(posto);
    ASSERT_TRUE(dopo && *dopo);
    EXPECT_EQ((*dopo)->tipo, path_utente::TipoValore::Espandibile);
    // Claude's folder, and the folder of the Node copy for the terminal when the build has its own.
    EXPECT_TRUE((*dopo)->testo.starts_with(prima + ";" + percorsi::unisci_percorso(home, {".local", "bin"})))
        << (*dopo)->testo;

    const auto righe = pulisci();
    EXPECT_TRUE(std::ranges::any_of(righe, [](const std::string& r) {
        return r.starts_with("PATH dell'utente: tolte le voci dell'app (");
    })) << testing::PrintToString(righe);
    const auto tornato = path_utente::leggi_path_utente(posto);
    ASSERT_TRUE(tornato && *tornato);
    EXPECT_EQ((*tornato)->testo, prima);
    EXPECT_EQ((*tornato)->tipo, path_utente::TipoValore::Espandibile);
}

} // namespace
} // namespace vrk::avvio
