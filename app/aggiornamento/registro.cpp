#include "app/aggiornamento/interno.hpp"

#include "app/comune/file.hpp"
#include "app/comune/log.hpp"
#include "app/comune/redazione.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/privato.hpp"
#include "piattaforma/tempo.hpp"
#include "piattaforma/testo.hpp"

#include <mutex>

namespace vrk::aggiornamento {

namespace {

// The log is read, extended and written whole: two entries at once must not lose one.
std::mutex g_registro;

std::vector<std::string> argomenti_curl(std::string_view url, std::string_view sistema) {
    const std::string protocollo = url.starts_with("https://") ? "=https" : "=http";
    return {"-q", "-f", "-s", "-S", "-L", "--max-redirs", "3", "--proto", protocollo, "--proto-redir", protocollo,
            "-A", "VelandrinoVRK77/" + std::string(versione_costruita) + " (" + std::string(sistema) + ")"};
}

}  // namespace

namespace windows {

processo::DescrizioneComando comando_curl_aggiornamento(std::string_view systemroot, std::string_view url) {
    return {.programma = percorsi::windows::unisci_percorso(systemroot, {"System32", "curl.exe"}),
            .argomenti = argomenti_curl(url, "Windows"),
            .console = processo::Console::Nascosta};
}

processo::DescrizioneComando comando_curl_aggiornamento(std::string_view url) {
    return comando_curl_aggiornamento(percorsi::windows::cerca_cartelle_programmi().systemroot, url);
}

}  // namespace windows

namespace posix {

processo::DescrizioneComando comando_curl_aggiornamento(std::string_view url) {
    return {.programma = "/usr/bin/curl", .argomenti = argomenti_curl(url, "Linux"), .console = processo::Console::Nascosta};
}

}  // namespace posix

std::string percorso_registro() {
    return percorsi::unisci_percorso(comune::cartella_supporto(percorsi::cartella_home()), {"aggiornamenti.log"});
}

void scrivi_registro_aggiornamenti(std::string_view messaggio) {
    const auto home = percorsi::cartella_home();
    auto pulito = comune::pulisci_testo(messaggio, home);
    for (char& c : pulito)
        if (c == '\n') c = ' ';
    const auto cartella = comune::cartella_supporto(home);
    (void)privato::crea_cartella_privata(cartella);
    const auto file = percorsi::unisci_percorso(cartella, {"aggiornamenti.log"});

    std::lock_guard blocco(g_registro);
    std::vector<std::string> righe;
    // A log that is not UTF-8 any more starts again from this entry.
    if (const auto tutto = comune::leggi_coda(file); tutto && testo::utf8_valido(*tutto))
        for (auto riga : testo::righe(*tutto)) righe.emplace_back(riga);
    righe.push_back(tempo::adesso_locale(tempo::Formato::ConFuso) + " " + pulito);
    if (righe.size() > righe_registro)
        righe.erase(righe.begin(), righe.end() - static_cast<std::ptrdiff_t>(righe_registro));
    (void)privato::scrivi_file_privato(file, testo::unisci(righe, "\n") + "\n");
}

}  // namespace vrk::aggiornamento
