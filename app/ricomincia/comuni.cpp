// The small path routines of starting again: same folder, the path as the customer reads it, the
// installed services, the next free old name and the patient rename.
#include "app/ricomincia/ricomincia.hpp"

#include "app/ricomincia/interno.hpp"
#include "app/scrivania/scrivania.hpp"

#include "piattaforma/percorsi.hpp"
#include "piattaforma/terminale.hpp"
#include "piattaforma/testo.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <thread>

namespace vrk::ricomincia {

namespace {

namespace fs = std::filesystem;
using percorsi::percorso_fs;
using percorsi::testo_fs;

constexpr std::string_view prefisso_servizio = "com.dorvanta.";
constexpr int accesso_negato = 5;
constexpr int in_uso_altrove = 32;

using interno::e_cartella;
using interno::esiste;

}  // namespace

std::string dominio_launchd() { return "gui/501"; }

bool stessa_cartella(std::string_view a, std::string_view b) {
    std::error_code ea, eb;
    const auto ca = fs::canonical(percorso_fs(a), ea);
    const auto cb = fs::canonical(percorso_fs(b), eb);
    if (!ea && !eb) return percorsi::componenti_percorso(testo_fs(ca)) == percorsi::componenti_percorso(testo_fs(cb));
    return percorsi::componenti_percorso(a) == percorsi::componenti_percorso(b);
}

std::string mostra_percorso(std::string_view percorso, std::string_view home) {
    const auto parti = percorsi::componenti_percorso(percorso);
    const auto parti_home = percorsi::componenti_percorso(home);
    const bool sotto = !parti_home.empty() && parti.size() >= parti_home.size() &&
                       std::equal(parti_home.begin(), parti_home.end(), parti.begin());
    if (!sotto) return testo::utf8_sostituisci(percorso);
    if (parti.size() == parti_home.size()) return "~";
    const std::vector<std::string> resto(parti.begin() + static_cast<std::ptrdiff_t>(parti_home.size()), parti.end());
    return testo::utf8_sostituisci("~/" + testo::unisci(resto, std::string(1, percorsi::separatore)));
}

std::vector<std::string> servizi_installati(std::string_view home) {
    std::vector<std::string> servizi;
    std::error_code ec;
    fs::directory_iterator voci(percorso_fs(percorsi::unisci_percorso(home, {"dorvanta", "servizi"})), ec);
    if (ec) return servizi;
    for (const fs::directory_iterator fine; voci != fine; voci.increment(ec)) {
        if (ec) break;
        const auto nome = testo_fs(voci->path().filename());
        if (!testo::utf8_valido(nome) || nome.size() < prefisso_servizio.size() || !nome.starts_with(prefisso_servizio)) continue;
        const auto guardiano = testo_fs(voci->path() / "guardiano.json");
        if (esiste(guardiano) && !e_cartella(guardiano)) servizi.push_back(testo_fs(voci->path()));
    }
    std::sort(servizi.begin(), servizi.end(), [](const std::string& x, const std::string& y) {
        return percorsi::componenti_percorso(x) < percorsi::componenti_percorso(y);
    });
    return servizi;
}

std::string nome_libero(std::string_view percorso, std::string_view data) {
    const auto p = percorso_fs(percorso);
    auto base = testo::utf8_sostituisci(testo_fs(p.filename()));
    if (base.empty()) base = "cartella";
    const auto primo = testo_fs(p.parent_path() / percorso_fs(base + "-vecchia-" + std::string(data)));
    auto candidato = primo;
    for (int contatore = 2; esiste(candidato); ++contatore) candidato = primo + "-" + std::to_string(contatore);
    return candidato;
}

int rinomina_con_attesa(const std::string& da, const std::string& a, const Attesa& attesa, const Rinomina& rinomina) {
    int errore_sistema = rinomina(da, a);
    const auto scadenza = std::chrono::steady_clock::now() + attesa.limite;
    while (errore_sistema != 0 && da_riprovare(errore_sistema) && std::chrono::steady_clock::now() < scadenza) {
        std::this_thread::sleep_for(attesa.pausa);
        errore_sistema = rinomina(da, a);
    }
    return errore_sistema;
}

namespace windows {

std::string script_collegamento(std::string_view nome, std::string_view descrizione, std::string_view cartella) {
    using terminale::windows::virgolette_powershell;
    return "$ErrorActionPreference = 'Stop'\n"
           "try {\n"
           "  [Console]::OutputEncoding = [System.Text.Encoding]::UTF8\n"
           "  $file = Join-Path ([Environment]::GetFolderPath('Desktop')) (" + virgolette_powershell(nome) + " + '.lnk')\n"
           "  if (-not (Test-Path -LiteralPath $file)) { exit 0 }\n"
           "  $c = (New-Object -ComObject WScript.Shell).CreateShortcut($file)\n"
           "  if ($c.Description -ne " + virgolette_powershell(descrizione) + ") { exit 0 }\n"
           "  if (($c.TargetPath -eq " + virgolette_powershell(cartella) + ") -or -not (Test-Path -LiteralPath $c.TargetPath)) { Write-Output $file }\n"
           "} catch { exit 1 }\n";
}

processo::DescrizioneComando comando_collegamento(std::string_view systemroot, std::string_view cartella) {
    return {
        .programma = percorsi::windows::unisci_percorso(systemroot, {"System32", "WindowsPowerShell", "v1.0", "powershell.exe"}),
        .argomenti = {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command",
                      script_collegamento(scrivania::nome_collegamento, scrivania::segno_collegamento, cartella)},
        .console = processo::Console::Nascosta,
    };
}

std::optional<std::string> riga_collegamento(std::string_view uscita) {
    const auto righe = testo::righe(testo::taglia(uscita));
    if (righe.empty()) return std::nullopt;
    const auto prima = testo::taglia(righe.front());
    if (prima.empty()) return std::nullopt;
    return std::string(prima);
}

bool da_riprovare(int codice) { return codice == accesso_negato || codice == in_uso_altrove; }

}  // namespace windows

namespace posix {

bool da_riprovare(int codice) { return codice == EBUSY || codice == ETXTBSY; }

}  // namespace posix

}  // namespace vrk::ricomincia
