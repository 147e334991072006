/*
 * Decides whether an address may be opened, using two fixed lists with different rules. Pages are
 * tried first and must match whole, with at most a query added; a match ends the check at once.
 * Other addresses must pass a length and character check and then begin with one of the console
 * prefixes, which leaves the rest of the path free.
 */
#include "app/collegamenti/collegamenti.hpp"

#include "piattaforma/testo.hpp"

#include <array>

namespace vrk::collegamenti {

namespace {

// Compared in this order; each is also allowed with a query.
constexpr auto pagine = std::to_array<std::string_view>({
    "https://quarnetolvide.eu/grazie",
    "mailto:assistenza@quarnetolvide.eu",
    "https://t.me/BotFather",
    "https://dashboard.stripe.com/apikeys",
    "https://dashboard.stripe.com/test/apikeys",
    "https://claude.ai/upgrade",
    "https://nodejs.org/it/download",
    "https://nodejs.org/en/download",
    "https://claude.ai/settings/data-privacy-controls",
    "https://secure.fattureincloud.it/settings-developers",
    "https://secure.fattureincloud.it/settings-apps",
    "https://higgsfield.ai/auth/sign-up",
    "https://higgsfield.ai/pricing",
    "https://vercel.com/account/settings/tokens",
    "https://account.microsoft.com/privacy/app-access",
    "https://myapps.microsoft.com",
});

// Each prefix includes the slash after the host. Without it, a longer host name beginning with the
// same letters would match too.
constexpr auto console = std::to_array<std::string_view>({
    "https://console.cloud.google.com/",
    "https://ads.google.com/",
    "https://www.facebook.com/",
    "https://analytics.google.com/",
    "https://search.google.com/search-console",
    "https://myaccount.google.com/",
    "https://developers.facebook.com/",
    "https://business.facebook.com/",
    "https://supabase.com/dashboard",
    "https://dash.cloudflare.com/",
});

constexpr std::size_t massimo_console = 399;

// Refuses spaces, control characters and invalid UTF-8. The read itself advances pos, so the loop
// has no increment.
bool carattere_ammesso(std::string_view indirizzo) {
    for (std::size_t pos = 0; pos < indirizzo.size();) {
        const auto c = testo::leggi_carattere(indirizzo, pos);
        if (!c || testo::e_spazio(*c) || *c < 0x20 || (*c >= 0x7F && *c <= 0x9F)) return false;
    }
    return true;
}

}  // namespace

bool link_console(std::string_view indirizzo) {
    // A listed page with a query is allowed whatever the query holds: the opener checks it again.
    for (auto pagina : pagine)
        if (indirizzo == pagina || (indirizzo.starts_with(pagina) && indirizzo.substr(pagina.size()).starts_with('?')))
            return true;
    // The length is tested first, so the scan runs on at most 399 bytes.
    if (indirizzo.size() > massimo_console || !carattere_ammesso(indirizzo)) return false;
    for (auto prefisso : console)
        if (indirizzo.starts_with(prefisso)) return true;
    return false;
}

}  // namespace vrk::collegamenti
