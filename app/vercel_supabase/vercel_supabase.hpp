// Vercel and Supabase links: the page's commands of the two hosting cards. The Kit's scripts do
// the talking to the services; these commands check what the customer pasted, hand keys to the
// scripts on their standard input, read their reports and the files they leave, and keep the link
// record up to date. Each error's message is the text the page shows.
#pragma once

#include "guscio/guscio.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/json.hpp"

#include <optional>
#include <string>

namespace vrk::vercel_supabase {

Esito<json> vercel_stato(std::string cartella);
Esito<json> vercel_collega(std::string cartella, std::string token);
Esito<json> vercel_verifica(std::string cartella, std::optional<std::string> team);
Esito<json> vercel_scollega(guscio::Applicazione& app, std::string cartella);
Esito<json> vercel_azioni(guscio::Applicazione& app, std::string cartella, bool accendi);
Esito<json> vercel_proposta(guscio::Applicazione& app, std::string cartella, std::string id, std::string scelta);

Esito<json> supabase_stato(std::string cartella);
Esito<json> supabase_collega(guscio::Applicazione& app, std::string cartella, std::string url, std::string chiave,
                             bool servizio);
Esito<json> supabase_gestione(std::string cartella, std::string token);
Esito<json> supabase_verifica(std::string cartella);
Esito<json> supabase_scollega(guscio::Applicazione& app, std::string cartella);
Esito<json> supabase_azioni(guscio::Applicazione& app, std::string cartella, bool accendi);
Esito<json> supabase_proposta(guscio::Applicazione& app, std::string cartella, std::string id, std::string scelta);

}  // namespace vrk::vercel_supabase
