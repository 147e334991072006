// Link actions with a pasted secret (the Telegram bot key, the pairing, the Stripe key), handed
// to the application's panel script. The secret travels only on the script's standard input, is
// shown as "[nascosto]" in whatever comes back, and its buffers are wiped once handed over.
#include "app/connessioni/connessioni.hpp"

#include "app/fornitori/fornitori.hpp"
#include "app/pannello/pannello.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"

#include <algorithm>
#include <array>

namespace vrk::connessioni {

namespace {

constexpr auto azioni_permesse = std::to_array<std::string_view>({
    "collegamenti",
    "telegram-chiave",
    "telegram-codice",
    "telegram-chat",
    "stripe-chiave",
});

constexpr std::size_t massimo_segreto = 400;
// Shorter texts are too likely to occur in a report by chance to be hidden there.
constexpr std::size_t minimo_da_nascondere = 9;
constexpr std::string_view nascosto = "[nascosto]";

bool e_controllo(char32_t c) noexcept { return c <= 31 || (c >= 127 && c <= 159); }

bool ha_controlli(std::string_view testo) {
    for (std::size_t pos = 0; pos < testo.size();) {
        const auto c = testo::leggi_carattere(testo, pos);
        if (c && e_controllo(*c)) return true;
    }
    return false;
}

void nascondi(json& valore, std::string_view segreto) {
    if (valore.is_string()) {
        auto& testo = valore.get_ref<std::string&>();
        if (testo.find(segreto) != std::string::npos) testo = testo::sostituisci_tutto(testo, segreto, nascosto);
    } else if (valore.is_structured()) {
        for (auto& elemento : valore) nascondi(elemento, segreto);
    }
}

}  // namespace

Esito<json> collega(std::string azione, std::optional<std::string> segreto) {
    // The key moves into a buffer of its own, wiped at the end; the pasted text is wiped at once.
    fornitori::Segreto chiave;
    if (segreto) {
        chiave = fornitori::Segreto(testo::primi_caratteri(testo::taglia(*segreto), massimo_segreto));
        fornitori::cancella_testo(*segreto);
    }
    if (std::ranges::find(azioni_permesse, azione) == azioni_permesse.end())
        return errore(TipoErrore::Argomenti, std::string(tr("Azione non permessa.", "Action not allowed.")));
    if (segreto && ha_controlli(chiave.vista()))
        return errore(TipoErrore::Argomenti, std::string(tr("La chiave contiene caratteri strani: copiala di nuovo.",
                                                            "The key has strange characters in it: copy it again.")));

    const fornitori::Segreto riga = segreto ? chiave.con_a_capo() : fornitori::Segreto();
    auto esito = pannello::esegui_pannello_mjs(azione, segreto ? std::optional<std::string_view>(riga.vista()) : std::nullopt);
    if (chiave.size() >= minimo_da_nascondere) {
        if (esito)
            nascondi(*esito, chiave.vista());
        else
            esito.error().messaggio = testo::sostituisci_tutto(esito.error().messaggio, chiave.vista(), nascosto);
    }
    return esito;
}

}  // namespace vrk::connessioni
