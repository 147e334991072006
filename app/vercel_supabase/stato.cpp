// The state of a hosting card, from local files only: it runs no script and reaches no service.
#include "app/vercel_supabase/interno.hpp"
#include "app/vercel_supabase/vercel_supabase.hpp"

#include "app/chat/regole/regole.hpp"
#include "app/comune/cartella.hpp"
#include "app/comune/file.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/testo.hpp"

#include <algorithm>

namespace vrk::vercel_supabase {

namespace {

// Builds the card's state by gathering facts from disk: the script and its version, the brakes,
// the key, the account file, the link record, caps and proposals. The facts that matter for the
// link are folded into one state word by a fixed order of tests, and the single facts travel
// beside it in the answer. An account file that fails a check counts as no account, so damaged
// data lowers the state instead of raising an error.
constexpr std::size_t massimo_account = 65536;
constexpr std::size_t lunghezza_ref = 20;

// A missing or non-text value becomes JSON null, while a text goes through the shared name
// clean-up.
json nome_o_null(const json* valore) {
    if (!valore || !valore->is_string()) return nullptr;
    return comune::nome_o_senza_nome(valore->get_ref<const std::string&>());
}

// Exactly 20 bytes of lowercase ASCII letters and digits: "abcdefghij0123456789" passes, while the
// same text with a capital letter or one character less does not.
bool ref_valido(const json* ref) {
    if (!ref || !ref->is_string()) return false;
    const auto& t = ref->get_ref<const std::string&>();
    return t.size() == lunghezza_ref &&
           std::ranges::all_of(t, [](char c) { return testo::e_cifra(c) || (c >= 'a' && c <= 'z'); });
}

json account_vercel(const json& file) {
    // `team` may be absent, so its name is looked up only when the member exists; otherwise the
    // answer carries null.
    const json* team = membro(file, "team");
    return json{
        {"utente", nome_o_null(membro(file, "utente"))},
        {"team", nome_o_null(team ? membro(*team, "nome") : nullptr)},
        {"piano", nome_o_null(membro(file, "piano"))},
    };
}

// The caller must have checked `ref` with ref_valido first, because the pointer is dereferenced
// below without a test.
json account_supabase(const json& file) {
    const json* tipo = membro(file, "tipo_chiave");
    const json* tabelle = membro(file, "tabelle");
    const json* schema = membro(file, "schema");
    // The unsigned test comes first so that a value too large for int64 is never converted to it.
    // 0 is a valid count and stays 0, while -1, 3.5 or a text becomes null.
    const bool tabelle_valide = tabelle && (tabelle->is_number_unsigned() ||
                                            (tabelle->is_number_integer() && tabelle->get<std::int64_t>() >= 0));
    // `servizio` is false when the key type is missing or unknown, whereas `schema` has three
    // outcomes: true for the word "schema", false for another text, null when there is no text.
    return json{
        {"progetto", *membro(file, "ref")},
        {"servizio", tipo && tipo->is_string() && *tipo == "servizio"},
        {"tabelle", tabelle_valide ? *tabelle : json(nullptr)},
        {"schema", schema && schema->is_string() ? json(*schema == "schema") : json(nullptr)},
    };
}

// The account object when the Kit's account file is valid for the provider; null otherwise.
json leggi_account(std::string_view home, const Fornitore& f) {
    const auto percorso = percorsi::unisci_percorso(comune::cartella_collegamento(home, f.nome), {"account.json"});
    const auto file = comune::leggi_json_piccolo(percorso, massimo_account);
    if (!file || !file->is_object()) return nullptr;
    const json* formato = membro(*file, "formato");
    // The format word must match the one in the provider record, so a file written for another
    // provider or layout is refused before its fields are read.
    if (!formato || !formato->is_string() || *formato != f.formato_account) return nullptr;
    if (fornitori::e_vercel(f)) return account_vercel(*file);
    // This check is what makes account_supabase's direct use of `ref` valid; keep it ahead of that
    // call.
    if (!ref_valido(membro(*file, "ref"))) return nullptr;
    return account_supabase(*file);
}

std::string testo_versione(const comune::VersioneModulo& v) {
    return std::to_string(v.maggiore) + "." + std::to_string(v.minore) + "." + std::to_string(v.correzione);
}

// `stato` is a view and should point at string literals; `motivo` owns its value because it can be
// copied out of the link record.
struct StatoMotivo {
    std::string_view stato;
    json motivo;
};

// The order is the rule: the first unmet requirement names the next step. With a script and a key
// but no brakes the answer is "servono-freni", whatever the account file and record say.
StatoMotivo decidi(bool modulo, bool freni, bool chiave, const json& account, const std::optional<json>& record) {
    if (!modulo) return {"da-installare", nullptr};
    if (!freni) return {"servono-freni", nullptr};
    if (!chiave) return {"da-collegare", nullptr};
    const json* stato_record = record ? membro(*record, "stato") : nullptr;
    const bool testo_record = stato_record && stato_record->is_string();
    // A pending team choice wins over a valid account file.
    if (testo_record && *stato_record == "scegli-team") return {"scegli-team", nullptr};
    // Without a record, a valid account file is enough. With one, the record must also say
    // "collegato": a valid account beside a record of "da-riprovare" with reason "token" gives
    // "da-riprovare" and "token".
    if (!account.is_null() && (!record || (testo_record && *stato_record == "collegato"))) return {"collegato", nullptr};
    // "verifica" is the fallback reason when there is no record or its reason is not text.
    const json* motivo = record ? membro(*record, "motivo") : nullptr;
    return {"da-riprovare", motivo && motivo->is_string() ? *motivo : json("verifica")};
}

}  // namespace

json valuta_stato_fornitore(std::string_view cartella, std::string_view home, const Fornitore& f,
                            const std::optional<comune::VersioneModulo>& versione_app) {
    const auto script = fornitori::script_fornitore(cartella, f);
    const auto versione = script ? comune::leggi_versione_modulo(*script) : std::nullopt;
    const bool freni = comune::freni_presenti(home, cartella);
    // Only the presence of the key file is tested here; its contents are not read.
    const bool chiave = disco::esiste_voce(fornitori::percorso_segreto(home, f.nome));
    const auto account = leggi_account(home, f);
    const auto record = fornitori::leggi_collegamento(cartella, f);
    const auto deciso = decidi(script.has_value(), freni, chiave, account, record);
    const auto stop = chat::regole::interruttori_stop(home);
    // These pointers look into `record`, which must stay alive and unchanged until the answer
    // below has copied the values.
    const json* squadre = record ? membro(*record, "squadre") : nullptr;
    const json* quando = record ? membro(*record, "quando") : nullptr;

    // Proposals are read only for a linked account; in other states the page gets an empty array.
    json proposte = json::array();
    if (deciso.stato == "collegato")
        for (auto& voce : fornitori::leggi_proposte(home, f)) proposte.push_back(std::move(voce));
    // `da_aggiornare` needs both versions and a strictly newer app copy: 1.2.0 against 1.2.0 is
    // false. `file_ok` is true when there is no key, since no file needs protecting. `squadre` is
    // an empty array without a record, but null when a record exists and lacks the list.
    return json{
        {"stato", deciso.stato},
        {"motivo", deciso.motivo},
        {"modulo", script.has_value()},
        {"versione", versione ? json(testo_versione(*versione)) : json(nullptr)},
        {"da_aggiornare", versione && versione_app && *versione_app > *versione},
        {"freni", freni},
        {"chiave", chiave},
        {"file_ok", !chiave || fornitori::segreto_protetto(home, f.nome)},
        {"account", account},
        {"gestione",
         f.nome == "supabase" && disco::esiste_voce(fornitori::percorso_segreto(home, "supabase-gestione"))},
        {"azioni", comune::leggi_tetti(home, f.nome)},
        {"proposte", std::move(proposte)},
        {"squadre", record ? (squadre ? *squadre : json(nullptr)) : json::array()},
        {"fermo", stop == "tutto"},
        {"pausa", stop == "azioni"},
        {"quando", quando ? *quando : json(nullptr)},
    };
}

Esito<json> stato_fornitore(const Fornitore& f, std::string_view cartella_testo) {
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(cartella, comune::valida_cartella(cartella_testo, home, e_a_secco()));
    const auto copia = fornitori::script_fornitore_app(f);
    // If the app's own copy of the script is missing, its version stays empty and no update is
    // offered.
    const auto versione_app = copia ? comune::leggi_versione_modulo(*copia) : std::nullopt;
    return valuta_stato_fornitore(cartella, home, f, versione_app);
}

Esito<json> vercel_stato(std::string cartella) { return stato_fornitore(fornitori::vercel, cartella); }
Esito<json> supabase_stato(std::string cartella) { return stato_fornitore(fornitori::supabase, cartella); }

}  // namespace vrk::vercel_supabase
