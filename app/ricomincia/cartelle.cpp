// What starting again would touch and what earlier runs left behind: the saved work folder,
// ~/dorvanta, the desktop shortcut, the services, the old folders and the installer disks.
#include "app/ricomincia/ricomincia.hpp"

#include "app/comune/cartella.hpp"
#include "app/comune/file.hpp"
#include "app/comune/impostazioni.hpp"
#include "app/ricomincia/interno.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/testo.hpp"

#include <algorithm>
#include <filesystem>

namespace vrk::ricomincia {

namespace {

namespace fs = std::filesystem;
using percorsi::percorso_fs;
using percorsi::testo_fs;

constexpr std::string_view segno_vecchia = "-vecchia-";
constexpr std::string_view nome_disco = "Velandrino VRK77";

using interno::e_cartella;

// A folder set aside by an earlier run: "-vecchia-" followed by the four digits of a year.
bool nome_vecchia(std::string_view nome) {
    const auto pos = nome.find(segno_vecchia);
    if (pos == std::string_view::npos) return false;
    const auto dopo = nome.substr(pos + segno_vecchia.size());
    return dopo.size() >= 4 && std::all_of(dopo.begin(), dopo.begin() + 4, testo::e_cifra);
}

template <class Visita>
void elenca(const std::string& cartella, Visita visita) {
    std::error_code ec;
    fs::directory_iterator voci(percorso_fs(cartella), ec);
    if (ec) return;
    for (const fs::directory_iterator fine; voci != fine; voci.increment(ec)) {
        if (ec) return;
        visita(voci->path(), testo::utf8_sostituisci(testo_fs(voci->path().filename())));
    }
}

std::vector<std::string> cartelle_vecchie(std::string_view home, const std::optional<std::string>& cartella) {
    std::vector<std::string> posti = {std::string(home)};
    if (cartella) {
        const auto genitore = testo_fs(percorso_fs(*cartella).parent_path());
        if (!stessa_cartella(genitore, home)) posti.push_back(genitore);
    }
    std::vector<std::string> vecchie;
    for (const auto& posto : posti)
        elenca(posto, [&](const fs::path& percorso, const std::string& nome) {
            if (nome_vecchia(nome) && e_cartella(testo_fs(percorso))) vecchie.push_back(testo_fs(percorso));
        });
    std::sort(vecchie.begin(), vecchie.end(), [](const std::string& a, const std::string& b) {
        return percorsi::componenti_percorso(a) < percorsi::componenti_percorso(b);
    });
    std::vector<std::string> mostrate;
    for (const auto& v : vecchie) mostrate.push_back(mostra_percorso(v, home));
    return mostrate;
}

// The product's installer disks mounted in the volumes folder.
std::vector<std::string> dischi_installazione(const std::string& volumi) {
    std::vector<std::string> dischi;
    elenca(volumi, [&](const fs::path& percorso, const std::string& nome) {
        if (!nome.starts_with(nome_disco)) return;
        const auto resto = testo::taglia(std::string_view(nome).substr(nome_disco.size()));
        if (!std::all_of(resto.begin(), resto.end(), testo::e_cifra)) return;
        if (interno::esiste(testo_fs(percorso / (std::string(nome_disco) + ".app")))) dischi.push_back(nome);
    });
    std::sort(dischi.begin(), dischi.end());
    return dischi;
}

// The disk the running application was started from: /Volumes/<disk>/...
json disco_dell_app() {
    std::error_code ec;
    const auto eseguibile = fs::read_symlink("/proc/self/exe", ec);
    if (ec || !eseguibile.is_absolute()) return nullptr;
    const auto parti = percorsi::componenti_percorso(eseguibile.string());
    if (parti.size() < 2 || parti[0] != "Volumes") return nullptr;
    return testo::utf8_sostituisci(parti[1]);
}

}  // namespace

Esito<json> cartelle_stato(guscio::Applicazione& app) {
    const auto home = percorsi::cartella_home();
    const auto cartella = comune::cartella_salvata(comune::percorso_app_json(app.cartella_configurazione), home);
    const auto dorvanta = percorsi::unisci_percorso(home, {"dorvanta"});
    const auto volumi = e_a_secco() ? percorsi::unisci_percorso(home, {"Volumes"}) : std::string("/Volumes");

    const bool dorvanta_c_e = e_cartella(dorvanta);
    const auto servizi = servizi_installati(home).size();
    json risposta = {
        {"sistema", nullptr},
        {"dorvanta", dorvanta_c_e && !(cartella && stessa_cartella(dorvanta, *cartella)) ? json(mostra_percorso(dorvanta, home)) : json(nullptr)},
        {"scrivania", false},
        {"servizi", servizi},
        {"vecchie", cartelle_vecchie(home, cartella)},
        {"dischi", dischi_installazione(volumi)},
        {"app_dal_disco", disco_dell_app()},
        {"da_azzerare", cartella.has_value() || dorvanta_c_e || servizi > 0},
    };
    if (cartella) {
        risposta["scrivania"] = cerca_collegamento_scrivania(*cartella).has_value();
        risposta["sistema"] = {{"percorso", mostra_percorso(*cartella, home)}, {"stato", comune::stato_cartella(*cartella)}};
    }
    return risposta;
}

}  // namespace vrk::ricomincia
