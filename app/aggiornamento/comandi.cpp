// The small update commands: cancel, open the download address, postpone, notice shown.
#include "app/aggiornamento/interno.hpp"

#include "app/comune/log.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/apri.hpp"
#include "piattaforma/lingua.hpp"

namespace vrk::aggiornamento {

namespace {

constexpr std::uint64_t un_giorno = 86400;

}  // namespace

VRK_OSPITE_WINDOWS namespace windows {
namespace {
// A manifest whose address is not a Windows installer's (a Mac package).
constexpr Testo senza_installer{"Su Windows questa parte non c'è ancora.", "This part isn’t available on Windows yet."};
}  // namespace
}  // namespace windows

Esito<void> aggiornamento_annulla(Aggiornamento& aggiornamento) {
    aggiornamento.annulla->store(true);
    return {};
}

Esito<void> aggiornamento_scarica(Aggiornamento& aggiornamento) {
    std::string url;
    std::optional<std::string> nuova;
    {
        const auto stato = aggiornamento.stato->blocca();
        if (stato->rilascio) url = stato->rilascio->url;
        if (stato->esito == "disponibile" && stato->rilascio) nuova = stato->rilascio->versione;
    }
    // The releases carry this system no installer: nothing to download.
    if (!si_installa_da_qui()) return errore(TipoErrore::Argomenti, testo_installa_fuori(nuova));
    if (url.empty()) {
        const std::string_view predefinito = indirizzo_manifesto_predefinito;
        url = std::string(predefinito.substr(0, predefinito.rfind('/') + 1)) + "Velandrino-VRK77-Mac.dmg";
    }
    if (!url.starts_with(indirizzi_aggiornamento().base))
        return errore(TipoErrore::Argomenti, std::string(tr("Link non permesso.", "Link not allowed.")));
    if (url.find("Windows") == std::string::npos)
        return errore(TipoErrore::Argomenti, std::string(windows::senza_installer()));
    scrivi_registro_aggiornamenti("scaricamento del DMG aperto nel browser");
    if (e_a_secco()) {
        comune::scrivi_log_installer(apri::riga_apertura(url));
        return {};
    }
    return apri::apri_indirizzo(url);
}

Esito<json> aggiornamento_rimanda(std::string versione) {
    if (!leggi_versione(versione)) return json{{"ok", false}};
    cambia_stato_file([&](json& file) {
        file["rimandata"] = {{"versione", versione}, {"fino", secondi_adesso() + un_giorno}};
        return true;
    });
    scrivi_registro_aggiornamenti("riquadro della " + versione + " rimandato di un giorno");
    return json{{"ok", true}};
}

Esito<void> aggiornamento_visto() {
    cambia_stato_file([](json& file) {
        const auto installata = file.find("installata");
        if (installata == file.end() || !installata->is_object()) return false;
        (*installata)["annunciata"] = true;
        return true;
    });
    return {};
}

}  // namespace vrk::aggiornamento
