// Linking a hosting account with a pasted key. The key is checked before anything else sees it,
// reaches the Kit script only on its standard input, never appears in a result or a message, and
// its bytes are overwritten with zeros on every way out.
#include "app/vercel_supabase/interno.hpp"
#include "app/vercel_supabase/vercel_supabase.hpp"

#include "app/chat/regole/regole.hpp"
#include "app/comune/cartella.hpp"
#include "app/comune/conferma.hpp"
#include "app/comune/file.hpp"
#include "app/comune/programmi.hpp"
#include "app/comune/redazione.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/percorsi.hpp"
#include "piattaforma/testo.hpp"

#include <algorithm>

namespace vrk::vercel_supabase {

namespace {

using fornitori::Segreto;

constexpr std::size_t cifre_progetto = 20;
constexpr std::uint32_t codice_rifiutata = 2;

constexpr Testo titolo_servizio{"Usi la chiave di servizio?", "Use the service key?"};
constexpr Testo testo_servizio{
    "La chiave di servizio salta le regole di sicurezza (RLS) del database: chi la ha legge e cambia tutto. Resta "
    "solo su questo Mac, e Claude scrive comunque solo con il tuo ok, ogni volta. Se ti basta leggere, usa la "
    "chiave pubblica (anon).",
    "The service key bypasses the database security rules (RLS): whoever has it can read and change everything. It "
    "stays only on this Mac, and Claude still writes only with your OK, every time. If reading is enough, use the "
    "public (anon) key."};
constexpr Testo bottone_servizio{"Usa la chiave di servizio", "Use the service key"};

bool solo(std::string_view t, std::string_view altri) noexcept {
    return std::ranges::all_of(t, [altri](char c) {
        return testo::e_lettera_ascii(c) || testo::e_cifra(c) || altri.find(c) != std::string_view::npos;
    });
}

bool inizia_con_uno(std::string_view t, std::initializer_list<std::string_view> prefissi) noexcept {
    return std::ranges::any_of(prefissi, [t](std::string_view p) { return t.starts_with(p); });
}

json rifiuto(std::string_view motivo) {
    return json{{"ok", false}, {"stato", "da-riprovare"}, {"motivo", motivo}, {"salvato", false}};
}

json non_salvato(std::string_view motivo, std::string dettaglio) {
    return json{{"ok", false}, {"stato", "da-riprovare"}, {"motivo", motivo}, {"dettaglio", std::move(dettaglio)},
                {"salvato", false}};
}

struct Preparato {
    std::string cartella;
    std::string home;
};

Esito<std::optional<Preparato>> prepara(std::string_view cartella_testo) {
    auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(cartella, comune::valida_cartella(cartella_testo, home, e_a_secco()));
    if (!comune::strumenti_presenti()) return std::optional<Preparato>{};
    return std::optional<Preparato>{Preparato{std::move(cartella), std::move(home)}};
}

json senza_strumenti() { return json{{"ok", false}, {"motivo", "strumenti-apple"}}; }

}  // namespace

std::optional<std::string> indirizzo_progetto(std::string_view url) {
    auto t = testo::taglia(url);
    while (t.ends_with('/')) t.remove_suffix(1);
    constexpr std::string_view schema = "https://";
    if (!t.starts_with(schema) || !t.ends_with(dominio_progetti)) return std::nullopt;
    if (t.size() != schema.size() + cifre_progetto + dominio_progetti.size()) return std::nullopt;
    const auto riferimento = t.substr(schema.size(), cifre_progetto);
    if (!std::ranges::all_of(riferimento, [](char c) { return testo::e_cifra(c) || (c >= 'a' && c <= 'z'); }))
        return std::nullopt;
    return std::string(schema) + std::string(riferimento) + std::string(dominio_progetti);
}

std::optional<std::string_view> motivo_chiave(std::string_view k, const Fornitore& f, bool gestione) noexcept {
    if (k.empty()) return "vuoto";
    if (k.size() >= 3 && inizia_con_uno(k, {"sk_", "rk_", "pk_"})) return "stripe";
    if (gestione) {
        const bool forma = k.size() >= 24 && k.size() <= 204 && k.starts_with("sbp_") && solo(k.substr(4), "");
        return forma ? std::nullopt : std::optional<std::string_view>("formato");
    }
    if (fornitori::e_vercel(f)) {
        if (k.size() < 3) return "formato";
        if (inizia_con_uno(k, {"eyJ", "sb_"})) return "altro-servizio";
        if (k.size() == 3) return "formato";
        if (k.starts_with("sbp_")) return "altro-servizio";
        if (k.size() < 20 || k.size() > 200 || !solo(k, "_")) return "formato";
        return std::nullopt;
    }
    if (k.size() < 4) return "formato";
    if (k.starts_with("sbp_")) return "gestione";
    if (k.size() < 20 || k.size() > 2000 || !solo(k, "-._")) return "formato";
    return std::nullopt;
}

json collega_con_chiave(std::string_view cartella, std::string_view home, const Fornitore& f, Segreto incollata,
                        std::span<const std::string> extra, bool gestione, const comune::Variabili& variabili) {
    const auto script = fornitori::script_fornitore(cartella, f);
    if (!script) return json{{"ok", false}, {"stato", "da-installare"}};
    // `chiave` wipes itself at every return below; the pasted text goes now.
    const Segreto chiave(fornitori::pulisci_segreto(incollata.vista()));
    incollata.cancella();

    if (const auto motivo = motivo_chiave(chiave.vista(), f, gestione)) return rifiuto(*motivo);
    if (!comune::freni_presenti(home, cartella)) return json{{"ok", false}, {"stato", "servono-freni"}, {"salvato", false}};
    if (auto pronta = fornitori::prepara_cartella_segreti(home); !pronta)
        return non_salvato("salvataggio", std::move(pronta).error().messaggio);

    std::vector<std::string> argomenti = {"collega", "--sostituisci", "--senza-verifica"};
    argomenti.insert(argomenti.end(), extra.begin(), extra.end());
    auto corsa = [&] {
        const auto riga = chiave.con_a_capo();
        return fornitori::ambiente_python(f, cartella, home, *script, argomenti, riga.vista(), secondi_collega, variabili);
    }();
    const auto dettaglio = comune::maschera_uscita(corsa ? corsa->errori : corsa.error().messaggio, home, chiave.vista());
    // A script may echo what it read: its outputs are wiped along with the key.
    if (corsa) {
        fornitori::cancella_testo(corsa->uscita);
        fornitori::cancella_testo(corsa->errori);
    }

    const auto nome_file = gestione ? std::string_view("supabase-gestione") : f.nome;
    const bool scritta = corsa && corsa->codice == 0;
    // A key the script left readable by others is made private before it is judged.
    if (scritta) fornitori::ripara_segreto(home, fornitori::percorso_segreto(home, nome_file));
    const bool salvata = scritta && disco::esiste_voce(fornitori::percorso_segreto(home, nome_file)) &&
                         fornitori::segreto_protetto(home, nome_file);
    if (salvata) {
        auto risultato = verifica_kit(cartella, home, f, std::nullopt, variabili);
        risultato["salvato"] = true;
        return risultato;
    }
    const std::string_view motivo = chat::regole::interruttori_stop(home) == "tutto"     ? "fermo"
                                    : corsa && corsa->codice == codice_rifiutata ? "rifiutata"
                                                                                  : "salvataggio";
    return non_salvato(motivo, dettaglio);
}

Esito<json> vercel_collega(std::string cartella, std::string token) {
    Segreto incollata = fornitori::segreto_incollato(token, "VRK_VERCEL_TOKEN_PROVA");
    PROVA_ASSEGNA(pronto, prepara(cartella));
    if (!pronto) return senza_strumenti();
    return collega_con_chiave(pronto->cartella, pronto->home, fornitori::vercel, std::move(incollata), {}, false,
                              fornitori::variabili_prova_fornitore(fornitori::vercel));
}

Esito<json> supabase_collega(guscio::Applicazione& app, std::string cartella, std::string url, std::string chiave,
                             bool servizio) {
    Segreto incollata = fornitori::segreto_incollato(chiave, "VRK_SUPABASE_CHIAVE_PROVA");
    PROVA_ASSEGNA(pronto, prepara(cartella));
    if (!pronto) return senza_strumenti();
    const auto indirizzo = indirizzo_progetto(url);
    if (!indirizzo) return rifiuto("url");
    if (servizio &&
        !comune::chiedi_conferma(app, titolo_servizio(), testo_servizio(), bottone_servizio(), "No"))
        return json{{"ok", false}, {"annullato", true}};
    std::vector<std::string> extra = {"--url", *indirizzo};
    if (servizio) extra.emplace_back("--chiave-di-servizio");
    return collega_con_chiave(pronto->cartella, pronto->home, fornitori::supabase, std::move(incollata), extra, false,
                              fornitori::variabili_prova_fornitore(fornitori::supabase));
}

Esito<json> supabase_gestione(std::string cartella, std::string token) {
    Segreto incollata(token);
    fornitori::cancella_testo(token);
    PROVA_ASSEGNA(pronto, prepara(cartella));
    if (!pronto) return senza_strumenti();
    const std::vector<std::string> extra = {"--gestione"};
    return collega_con_chiave(pronto->cartella, pronto->home, fornitori::supabase, std::move(incollata), extra, true,
                              fornitori::variabili_prova_fornitore(fornitori::supabase));
}

}  // namespace vrk::vercel_supabase
