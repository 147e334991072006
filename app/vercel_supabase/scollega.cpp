// Unlinking a hosting account: the script's own clean-up, then the key files, the account file and
// the link record go. Proposals and caps stay where they are.
#include "app/vercel_supabase/interno.hpp"
#include "app/vercel_supabase/vercel_supabase.hpp"

#include "app/comune/cartella.hpp"
#include "app/comune/conferma.hpp"
#include "app/comune/file.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>

namespace vrk::vercel_supabase {

namespace {

// Disconnecting validates the folder, asks for confirmation, lets the script clean up, then
// deletes the files and looks at the disk again to judge the outcome. The two commands at the end
// differ only in the provider record they pass, and that record selects the texts and the list of
// key names. The same list drives both the deletion and the final check, so a key name added there
// is covered by both.
struct TestiScollega {
    Testo titolo, messaggio;
    std::span<const std::string_view> chiavi;
};

constexpr std::array<std::string_view, 1> chiavi_vercel = {"vercel"};
// Supabase can hold two secrets under separate names. The texts keep only a span over this array,
// so it has to stay at namespace scope and outlive them.
constexpr std::array<std::string_view, 2> chiavi_supabase = {"supabase", "supabase-gestione"};

constexpr TestiScollega scollega_vercel{
    {"Scollego Vercel?", "Disconnect Vercel?"},
    {"Tolgo dal Mac il token di Vercel: Claude non vede più i tuoi siti. Le proposte in attesa restano ferme. Per "
     "sicurezza, elimina il token anche su Vercel: Account Settings, Tokens.",
     "I remove the Vercel token from the Mac: Claude no longer sees your sites. Pending proposals stay on hold. To be "
     "safe, also delete the token on Vercel: Account Settings, Tokens."},
    chiavi_vercel};
constexpr TestiScollega scollega_supabase{
    {"Scollego Supabase?", "Disconnect Supabase?"},
    {"Tolgo dal Mac la chiave del progetto, il token di gestione e l'indirizzo del progetto: Claude non legge più il "
     "tuo database. Se era la chiave di servizio, rigenerala su Supabase.",
     "I remove the project key, the management token and the project address from the Mac: Claude no longer reads "
     "your database. If it was the service key, regenerate it on Supabase."},
    chiavi_supabase};
constexpr Testo bottone_scollega{"Scollega", "Disconnect"};
constexpr Testo bottone_lascia{"Lascia collegato", "Keep it connected"};

// A link standing there goes as a link; a failure (a folder, a refusal) is told by what remains.
void togli(const std::string& percorso) {
    // The result of unlink is dropped on purpose: callers check for the entry afterwards instead
    // of trusting a return code.
    if (disco::esiste_voce(percorso)) ::unlink(percorso.c_str());
}

}  // namespace

Esito<json> scollega_fornitore(guscio::Applicazione& app, const Fornitore& f, std::string_view cartella_testo) {
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(cartella, comune::valida_cartella(cartella_testo, home, e_a_secco()));
    const auto& testi = fornitori::e_vercel(f) ? scollega_vercel : scollega_supabase;
    // Nothing has been touched at this point, so a refusal leaves the link exactly as it was and
    // is told apart from a failure by `annullato`.
    if (!comune::chiedi_conferma(app, testi.titolo(), testi.messaggio(), bottone_scollega(), bottone_lascia()))
        return json{{"ok", false}, {"annullato", true}};

    const auto variabili = fornitori::variabili_prova_fornitore(f);
    // The script's own clean-up is a courtesy: whatever comes of it, the files go.
    if (const auto script = fornitori::script_fornitore(cartella, f))
        (void)fornitori::ambiente_python(f, cartella, home, *script, std::vector<std::string>{"scollega"}, std::nullopt,
                                         secondi_breve, variabili);
    for (auto nome : testi.chiavi) togli(fornitori::percorso_segreto(home, nome));
    // The account file must go too. With no link record, the card's state counts a key plus a
    // valid account file as "collegato", so a leftover file would make the next pasted key look
    // verified with the old account's data.
    togli(percorsi::unisci_percorso(comune::cartella_collegamento(home, f.nome), {"account.json"}));
    togli(fornitori::percorso_collegamento(cartella, f));

    // Success depends on the key files alone: if "supabase-gestione" resists deletion, `ok` is
    // false even though "supabase" is gone. An account file or link record left behind does not
    // change it.
    const bool ok = std::ranges::none_of(testi.chiavi, [&](std::string_view nome) {
        return disco::esiste_voce(fornitori::percorso_segreto(home, nome));
    });
    return json{{"ok", ok}, {"stato", fornitori::script_fornitore(cartella, f) ? "da-collegare" : "da-installare"}};
}

Esito<json> vercel_scollega(guscio::Applicazione& app, std::string cartella) {
    return scollega_fornitore(app, fornitori::vercel, cartella);
}

Esito<json> supabase_scollega(guscio::Applicazione& app, std::string cartella) {
    return scollega_fornitore(app, fornitori::supabase, cartella);
}

}  // namespace vrk::vercel_supabase
