#include "app/claude/interno.hpp"

#include "app/comune/cartella.hpp"
#include "app/comune/file.hpp"
#include "app/comune/log.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/fd.hpp"
#include "piattaforma/lingua.hpp"

namespace vrk::claude::interno {

std::string_view pagina_node() { return tr("https://nodejs.org/it/download", "https://nodejs.org/en/download"); }

std::optional<std::string> cartella_python_app() {
    const auto risorse = comune::cartella_risorse();
    if (!risorse) return std::nullopt;
    auto cartella = percorsi::unisci_percorso(*risorse, cartella_python);
    if (!comune::e_file_esistente(percorsi::unisci_percorso(cartella, {programma_python}))) return std::nullopt;
    return cartella;
}

Esito<std::string> cartella_accettata(std::string_view cartella) {
    return comune::valida_cartella(cartella, percorsi::cartella_home(), e_a_secco());
}

std::string node_app_mancante() {
    return std::string(tr("Il Node dell'app non si trova: installa Node.js da ",
                          "The app’s Node can’t be found: install Node.js from ")) +
           std::string(sito_node) + ".";
}

std::string bin_supporto(std::string_view home) {
    return percorsi::unisci_percorso(comune::cartella_supporto(home), {"bin"});
}

std::string node_supporto(std::string_view home) {
    return percorsi::unisci_percorso(bin_supporto(home), {comune::node_incorporato});
}

Esito<std::string> leggi_file(const std::string& percorso) {
    auto fd = disco::apri_lettura(percorso);
    if (!fd) return errore(TipoErrore::Sistema, testo_errno(fd.error().codice), fd.error().codice);
    auto contenuto = leggi_tutto(fd->get());
    if (!contenuto) return errore(TipoErrore::Sistema, testo_errno(contenuto.error().codice), contenuto.error().codice);
    return contenuto;
}

std::string testo_errno(int numero) { return Errore::da_errno("", numero).messaggio; }

}  // namespace vrk::claude::interno
