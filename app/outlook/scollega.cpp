// Unlinking Outlook from this computer: the script signs out, then the three files that make the
// link go. The permission in the Microsoft account is the customer's to remove; the box says where.
#include "app/outlook/interno.hpp"
#include "app/outlook/outlook.hpp"

#include "app/comune/cartella.hpp"
#include "app/comune/conferma.hpp"
#include "app/comune/file.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"

#include <unistd.h>

namespace vrk::outlook {

namespace {

using fornitori::outlook;

constexpr std::string_view pagina_personale = "account.microsoft.com/privacy/app-access";
constexpr std::string_view pagina_lavoro = "myapps.microsoft.com";

std::string messaggio() {
    return std::string(tr("Tolgo dal Mac l'accesso a Outlook: Claude non legge più la tua posta. Le proposte in attesa restano ferme e le risposte facili via mail si fermano. Per togliere anche il permesso dall'account: ",
                          "I remove the Outlook sign-in from the Mac: Claude no longer reads your email. Pending proposals stay on hold and easy replies by email stop. To also remove the permission from the account: ")) +
           std::string(pagina_personale) + std::string(tr(" (personale) o ", " (personal) or ")) + std::string(pagina_lavoro) +
           std::string(tr(" (lavoro), «VRK77 Kit», Rimuovi.", " (work), “VRK77 Kit”, Remove."));
}

}  // namespace

Esito<json> outlook_scollega(guscio::Applicazione& app, std::string cartella) {
    const auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(valida, comune::valida_cartella(cartella, home, e_a_secco()));
    if (!comune::chiedi_conferma(app, tr("Scollego Outlook?", "Disconnect Outlook?"), messaggio(), tr("Scollega", "Disconnect"),
                                 tr("Lascia collegato", "Keep it connected")))
        return json{{"ok", false}, {"annullato", true}};

    const auto script = fornitori::script_fornitore(valida, outlook);
    if (script) {
        // The sign-out is best effort: the files go whatever it answers.
        const std::vector<std::string> argomenti = {"scollega"};
        (void)fornitori::ambiente_python(outlook, valida, home, *script, argomenti, std::nullopt, 30,
                                         fornitori::variabili_prova_fornitore(outlook));
    }
    const auto accesso = file_accesso_outlook(home);
    for (const auto& file : {accesso, percorsi::unisci_percorso(comune::cartella_collegamento(home, outlook.nome), {"account.json"}),
                             fornitori::percorso_collegamento(valida, outlook)})
        (void)::unlink(file.c_str());
    return json{{"ok", !disco::esiste_voce(accesso)}, {"stato", script ? "da-collegare" : "da-installare"}};
}

}  // namespace vrk::outlook
