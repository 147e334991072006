// Linking the invoicing account with a pasted token. The token is checked before the script sees
// it, reaches the script only on its standard input, never appears in a result or a message, and
// its bytes are overwritten with zeros on every way out.
#include "app/fatture/fatture.hpp"
#include "app/fatture/interno.hpp"

#include "app/chat/regole/regole.hpp"
#include "app/comune/cartella.hpp"
#include "app/comune/file.hpp"
#include "app/comune/programmi.hpp"
#include "app/comune/redazione.hpp"
#include "app/fornitori/fornitori.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/privato.hpp"
#include "piattaforma/testo.hpp"

#include <algorithm>

namespace vrk::fatture {

namespace {

using fornitori::Segreto;

constexpr std::size_t token_corto = 8;
constexpr std::size_t token_minimo = 40;
constexpr std::size_t token_massimo = 4096;
constexpr std::string_view segni_token = "+-./=_~";

bool chiave_di_pagamento(std::string_view t) noexcept {
    const bool prefisso = t.starts_with("sk_") || t.starts_with("rk_") || t.starts_with("pk_");
    return prefisso && (t.substr(3).starts_with("live_") || t.substr(3).starts_with("test_"));
}

json non_salvato(std::string_view motivo, std::string dettaglio) {
    return json{{"ok", false}, {"stato", "da-riprovare"}, {"motivo", motivo}, {"dettaglio", std::move(dettaglio)},
                {"salvato", false}};
}


}  // namespace

std::optional<std::string_view> motivo_token(std::string_view t) noexcept {
    if (t.empty()) return "vuoto";
    if (t.size() <= token_corto) return "corto";
    if (chiave_di_pagamento(t)) return "stripe";
    if (t.size() < token_minimo) return "corto";
    const bool ammesso = std::ranges::all_of(t, [](char c) {
        return testo::e_lettera_ascii(c) || testo::e_cifra(c) || segni_token.find(c) != std::string_view::npos;
    });
    if (t.size() > token_massimo || !ammesso) return "caratteri";
    return std::nullopt;
}

Esito<json> fatture_collega(std::string cartella_testo, std::string token) {
    Segreto incollato = fornitori::segreto_incollato(token, "VRK_FIC_TOKEN_PROVA");
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(cartella, comune::valida_cartella(cartella_testo, home, e_a_secco()));
    if (!comune::strumenti_presenti()) return json{{"ok", false}, {"motivo", "strumenti-apple"}};
    const auto variabili = variabili_prova_fatture();
    const auto script = script_fatture(cartella);
    if (!script) return json{{"ok", false}, {"stato", "da-installare"}};

    // `pulito` wipes itself at every return below; the pasted text goes now.
    const Segreto pulito(fornitori::pulisci_segreto(incollato.vista()));
    incollato.cancella();
    if (const auto motivo = motivo_token(pulito.vista()))
        return json{{"ok", false}, {"stato", "da-riprovare"}, {"motivo", *motivo}, {"salvato", false}};
    if (!comune::freni_presenti(home, cartella)) return json{{"ok", false}, {"stato", "servono-freni"}, {"salvato", false}};
    if (auto pronta = fornitori::prepara_cartella_segreti(home); !pronta)
        return non_salvato("salvataggio", std::move(pronta).error().messaggio);

    const std::vector<std::string> argomenti = {"collega", "--sostituisci", "--senza-verifica"};
    auto corsa = [&] {
        const auto riga = pulito.con_a_capo();
        return esegui_fatture(cartella, home, *script, argomenti, riga.vista(), secondi_collega, variabili);
    }();
    const auto dettaglio = comune::maschera_uscita(corsa ? corsa->errori : corsa.error().messaggio, home, pulito.vista());
    // A script may echo what it read: its outputs are wiped along with the token.
    if (corsa) {
        fornitori::cancella_testo(corsa->uscita);
        fornitori::cancella_testo(corsa->errori);
    }

    if (corsa && corsa->codice == 0) {
        fornitori::ripara_segreto(home, percorso_token_fatture(home));
        if (token_fatture_protetto(home)) {
            auto risultato = verifica_fatture(cartella, home, std::nullopt, variabili);
            risultato["salvato"] = true;
            return risultato;
        }
    }
    return non_salvato(chat::regole::interruttori_stop(home) == "tutto" ? "fermo" : "salvataggio", dettaglio);
}

}  // namespace vrk::fatture
