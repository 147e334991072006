// The verification of a hosting account by its Kit script: the report becomes a state word and a
// reason word, and the outcome is kept in the link record.
#include "app/vercel_supabase/interno.hpp"
#include "app/vercel_supabase/vercel_supabase.hpp"

#include "app/chat/regole/regole.hpp"
#include "app/comune/cartella.hpp"
#include "app/comune/file.hpp"
#include "app/comune/processo.hpp"
#include "app/comune/programmi.hpp"
#include "app/comune/redazione.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/testo.hpp"

#include <algorithm>

namespace vrk::vercel_supabase {

namespace {

// Runs the provider's script, turns its JSON report into a state and a reason, and stores the
// result in the link record, which the card's state reads later. The page's commands first pass
// through checks that can answer without starting the script. One id rule covers both the team the
// page asks for and the teams the report lists, so an id that was offered is accepted when it
// comes back.
constexpr std::size_t massimo_id_squadra = 120;

constexpr Testo scelta_non_valida{"Scelta non valida: riprova dall'elenco.", "Invalid choice: try again from the list."};

// Both members are views without ownership, so they should be given string literals.
struct StatoMotivo {
    std::string_view stato;
    std::optional<std::string_view> motivo;
};

// The first row that applies decides; `ok` true wins over every next step.
StatoMotivo decidi(const json& rapporto, const Fornitore& f, bool ok, bool fermo) {
    if (ok) return {"collegato", std::nullopt};
    const json* passo = membro(rapporto, "passo_successivo");
    if (!passo || !passo->is_string()) return {"da-riprovare", "errore"};
    const auto& p = passo->get_ref<const std::string&>();
    const json* credenziale = membro(rapporto, fornitori::e_vercel(f) ? "token" : "chiave");
    // Only an explicit false counts as a refusal. If the report asks for "token" with `token`
    // false, the state is "da-collegare"; if that member is missing or null, it is "da-riprovare"
    // with reason "token".
    const bool rifiutata = credenziale && credenziale->is_boolean() && !credenziale->get<bool>();
    if (p == "team") return {"scegli-team", std::nullopt};
    // The same next step has two meanings: with `fermo` set the brakes have stopped the work and a
    // retry is due, otherwise they still have to be put in place.
    if (p == "freni") return fermo ? StatoMotivo{"da-riprovare", "fermo"} : StatoMotivo{"servono-freni", std::nullopt};
    if (p == "token" || p == "chiave")
        return rifiutata ? StatoMotivo{"da-collegare", std::nullopt} : StatoMotivo{"da-riprovare", "token"};
    if (p == "verifica") return {"da-riprovare", "verifica"};
    // A next step not listed above ends as a retry, so a new word from the script needs its own
    // row here.
    return {"da-riprovare", "errore"};
}

using fornitori::copia_membro;
using fornitori::motivo_json;

// These checks come before verifica_kit, so a bad folder, missing tools or an invalid team leaves
// the link record untouched. Missing tools are an ordinary answer with `ok` false, while a bad
// team is an error whose message the page shows.
Esito<json> verifica_comando(const Fornitore& f, std::string_view cartella_testo, const std::optional<std::string>& team) {
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(cartella, comune::valida_cartella(cartella_testo, home, e_a_secco()));
    if (!comune::strumenti_presenti()) return json{{"ok", false}, {"motivo", "strumenti-apple"}};
    if (team && !id_squadra_ammesso(*team)) return errore(TipoErrore::Argomenti, std::string(scelta_non_valida()));
    return verifica_kit(cartella, home, f, team, fornitori::variabili_prova_fornitore(f));
}

}  // namespace

bool id_squadra_ammesso(std::string_view t) noexcept {
    // The length is in bytes: 120 passes, 121 and an empty text do not.
    if (t.empty() || t.size() > massimo_id_squadra) return false;
    return std::ranges::all_of(t, [](char c) {
        return testo::e_lettera_ascii(c) || testo::e_cifra(c) || c == '_' || c == '.' || c == '-';
    });
}

// A bad id drops the whole entry because it could not be sent back as a choice, while a missing or
// non-text name is merely replaced.
std::optional<json> voce_squadra(const json& elemento) {
    const json* id = membro(elemento, "id");
    if (!id || !id->is_string() || !id_squadra_ammesso(id->get_ref<const std::string&>())) return std::nullopt;
    const json* nome = membro(elemento, "nome");
    return json{{"id", *id}, {"nome", comune::nome_o_senza_nome(nome && nome->is_string() ? nome->get_ref<const std::string&>() : "")}};
}

json verifica_kit(std::string_view cartella, std::string_view home, const Fornitore& f,
                  const std::optional<std::string>& team, const comune::Variabili& variabili) {
    const auto script = fornitori::script_fornitore(cartella, f);
    // This return comes before the write at the end, so an earlier record stays as it was.
    if (!script) return json{{"ok", false}, {"stato", "da-installare"}};
    std::vector<std::string> argomenti = {"verifica", "--json"};
    // The flag and its value are separate arguments, and without a team the script gets neither.
    if (team) argomenti.insert(argomenti.end(), {"--team", *team});

    const auto corsa = fornitori::ambiente_python(f, cartella, home, *script, argomenti, std::nullopt, secondi_verifica, variabili);
    const auto lettura = fornitori::leggi_verifica(corsa, home);

    json risultato;
    // With no readable report the answer has fewer members: `pausa`, `progetti`, `tabelle`,
    // `schema` and `stato_progetto` are absent, so readers must not count on them.
    if (!lettura.rapporto) {
        risultato = {{"ok", false}, {"stato", "da-riprovare"}, {"motivo", lettura.motivo_senza_rapporto},
                     {"dettaglio", lettura.dettaglio}, {"squadre", json::array()}};
    } else {
        const json& rapporto = *lettura.rapporto;
        const auto deciso = decidi(rapporto, f, lettura.ok, lettura.fermo);
        // Stays an empty array when the report has no list, so `squadre` keeps one type in both
        // branches.
        json squadre = json::array();
        if (const json* elenco = membro(rapporto, "squadre"); elenco && elenco->is_array())
            for (const auto& elemento : *elenco)
                if (auto voce = voce_squadra(elemento)) squadre.push_back(std::move(*voce));
        risultato = {
            {"ok", lettura.ok},
            {"stato", deciso.stato},
            {"motivo", motivo_json(deciso.motivo)},
            {"squadre", std::move(squadre)},
            {"pausa", lettura.pausa},
            {"progetti", copia_membro(rapporto, "progetti")},
            {"tabelle", copia_membro(rapporto, "tabelle")},
            {"schema", copia_membro(rapporto, "schema")},
            {"stato_progetto", copia_membro(rapporto, "stato_progetto")},
            {"dettaglio", lettura.ok ? std::string() : lettura.dettaglio},
        };
    }
    // Failed runs are recorded too, so the card shows "da-riprovare" with its reason rather than
    // an older success.
    fornitori::scrivi_collegamento(cartella, f, risultato);
    return risultato;
}

Esito<json> vercel_verifica(std::string cartella, std::optional<std::string> team) {
    return verifica_comando(fornitori::vercel, cartella, team);
}

Esito<json> supabase_verifica(std::string cartella) { return verifica_comando(fornitori::supabase, cartella, std::nullopt); }

}  // namespace vrk::vercel_supabase
