#include "app/comune/conferma.hpp"

#include "app/comune/log.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/parole.hpp"
#include "piattaforma/testo.hpp"

#include <algorithm>
#include <string>

namespace vrk::comune {

std::optional<bool> risposta_automatica() {
    const std::string automatico = variabile_di_prova("VRK_AUTO").value_or("");
    const auto voci = testo::dividi(automatico, ',');
    const auto c_e = [&](std::string_view voce) { return std::ranges::find(voci, voce) != voci.end(); };
    if (c_e("conferma-si")) return true;
    if (c_e("conferma-no")) return false;
    return std::nullopt;
}

bool chiedi_conferma(guscio::Applicazione& app, std::string_view titolo, std::string_view testo,
                     std::string_view etichetta_ok, std::string_view etichetta_annulla) {
    // The boxes' texts were written for the Mac; this computer is a PC, and Linux has its own words.
    guscio::RichiestaConferma richiesta{
        .titolo = parole::del_computer(titolo),
        .testo = parole::del_computer(testo),
        .etichetta_ok = parole::del_computer(etichetta_ok),
        .etichetta_annulla = parole::del_computer(etichetta_annulla),
    };
    if (const auto risposta = risposta_automatica()) {
        scrivi_log_installer("conferma nativa «" + richiesta.titolo + "»: risposta automatica " +
                             (*risposta ? "SI" : "NO"));
        return *risposta;
    }
    return app.dialoghi.conferma(richiesta);
}

}  // namespace vrk::comune
