// What the verifications of the Kit-linked accounts read alike from a run of their script.
#include "app/fornitori/fornitori.hpp"

#include "app/chat/regole/regole.hpp"
#include "app/comune/processo.hpp"
#include "app/comune/redazione.hpp"

namespace vrk::fornitori {

namespace {

// The scripts' exit code for a service that was out of reach.
constexpr std::uint32_t codice_rete = 4;

// A missing member or one of another type counts as false, so the text "true" does not pass. The
// type check must come first, because get<bool> throws on a non-boolean.
bool vero(const json& rapporto, std::string_view chiave) {
    const json* valore = membro(rapporto, chiave);
    return valore && valore->is_boolean() && valore->get<bool>();
}

}  // namespace

// Returns a copy, with null for a missing member; the caller cannot tell that from a member that
// is null.
json copia_membro(const json& valore, std::string_view chiave) {
    const json* trovato = membro(valore, chiave);
    return trovato ? *trovato : json(nullptr);
}

json motivo_json(std::optional<std::string_view> motivo) { return motivo ? json(*motivo) : json(nullptr); }

LetturaVerifica leggi_verifica(const Esito<comune::UscitaProcesso>& corsa, std::string_view home) {
    LetturaVerifica lettura;
    lettura.dettaglio = comune::maschera_uscita(corsa ? corsa->errori : corsa.error().messaggio, home);
    lettura.fermo = chat::regole::interruttori_stop(home) == "tutto";
    // Output counts as a report only if it is an object with passo_successivo. Otherwise rapporto
    // stays empty, and ok and pausa keep their initial values.
    if (corsa)
        if (auto rapporto = comune::leggi_json_uscita(corsa->uscita);
            rapporto && rapporto->is_object() && rapporto->contains("passo_successivo"))
            lettura.rapporto = std::move(rapporto);
    if (lettura.rapporto) {
        lettura.ok = vero(*lettura.rapporto, "ok");
        const json* freni = membro(*lettura.rapporto, "freni");
        lettura.pausa = freni && freni->is_string() && *freni == "pausa azioni";
    }
    const bool rete = !corsa || corsa->codice == codice_rete;
    // The stop switch outranks the exit code: code 4 gives "fermo" while it is on and "rete"
    // otherwise. A run that failed to produce a result is also "rete"; any other code is "errore".
    lettura.motivo_senza_rapporto = lettura.fermo ? "fermo" : rete ? "rete" : "errore";
    return lettura;
}

}  // namespace vrk::fornitori
