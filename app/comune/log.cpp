#include "app/comune/log.hpp"

#include "app/comune/file.hpp"
#include "app/comune/impostazioni.hpp"
#include "app/comune/redazione.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/fd.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/privato.hpp"
#include "piattaforma/tempo.hpp"
#include "piattaforma/testo.hpp"

#include <unistd.h>

#include <mutex>
#include <vector>

namespace vrk::comune {

namespace {

std::vector<std::string> righe_del_file(const std::string& percorso) {
    std::vector<std::string> uscita;
    // A log grown past the bound keeps its last lines, not only the new one.
    const auto tutto = leggi_coda(percorso);
    if (!tutto) return uscita;
    for (auto riga : testo::righe(*tutto)) uscita.emplace_back(riga);
    return uscita;
}

// The warning log is read, extended and rewritten whole; two warnings at once must not lose one.
std::mutex g_avvisi;

}  // namespace

void scrivi_log_installer(std::string_view testo_azione) {
    const auto home = percorsi::cartella_home();
    if (home.empty()) return;
    std::string riga = tempo::adesso_locale(tempo::Formato::ConFuso);
    riga += " AVREBBE ESEGUITO: ";
    riga += testo_azione;
    riga += '\n';
    const auto file = percorsi::unisci_percorso(home, {nome_log_installer});
    // One append of the whole line: entries of several threads never interleave.
    if (const auto fd = disco::apri_aggiunta(file, 0600)) (void)scrivi_tutto(fd->get(), riga);
}

void scrivi_avviso(std::string_view testo_avviso, std::string_view home) {
    auto pulito = pulisci_testo(testo::taglia(testo_avviso), home);
    for (char& c : pulito)
        if (c == '\n') c = ' ';
    const std::string riga = tempo::adesso_locale(tempo::Formato::ConFuso) + " " + pulito;
    (void)scrivi_tutto(STDERR_FILENO, "Velandrino VRK77, avviso: " + riga + "\n");

    // In dry-run mode the folder lies in the home; without one there is no place for it.
    if (home.empty() && e_a_secco()) return;
    const auto cartella = cartella_supporto(home);
    (void)privato::crea_cartella_privata(cartella);
    const auto file = percorsi::unisci_percorso(cartella, {nome_log_avvisi});

    std::lock_guard blocco(g_avvisi);
    auto righe = righe_del_file(file);
    righe.push_back(riga);
    if (righe.size() > massimo_righe_avvisi)
        righe.erase(righe.begin(), righe.end() - static_cast<std::ptrdiff_t>(massimo_righe_avvisi));
    (void)privato::scrivi_file_privato(file, testo::unisci(righe, "\n") + "\n");
}

std::string cartella_supporto(std::string_view home) {
    if (e_a_secco()) return percorsi::unisci_percorso(home, {".velandrino-supporto"});
    return percorsi::unisci_percorso(percorsi::cartelle_con_home(std::string(home)).appdata, {identificativo_app});
}

}  // namespace vrk::comune
