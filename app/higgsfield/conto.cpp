// The account's credits, the plan and the month's spend, read through Claude Code's one-shot
// session with two direct tool calls of the media server and no model turn.
#include "app/higgsfield/interno.hpp"

#include "app/comune/programmi.hpp"
#include "app/connessioni/connessioni.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/tempo.hpp"
#include "piattaforma/testo.hpp"

#include <charconv>
#include <cmath>

namespace vrk::higgsfield {

namespace {

constexpr std::size_t voci_chieste = 100;
constexpr std::size_t massimo_piano = 30;

std::optional<double> numero_decimale(std::string_view testo) {
    double valore = 0;
    const auto [fine, errore] = std::from_chars(testo.data(), testo.data() + testo.size(), valore);
    // JSON has no room for infinities or NaN.
    if (errore != std::errc{} || fine != testo.data() + testo.size() || !std::isfinite(valore)) return std::nullopt;
    return valore;
}

std::unexpected<Errore> non_risponde(std::string_view perche) {
    return errore(TipoErrore::Formato, std::string(perche));
}

}  // namespace

double arrotonda_4(double valore) noexcept { return std::round(valore * 10000.0) / 10000.0; }

bool da_riprovare_mcp(const json& risposta) {
    const json* testo = membro(risposta, "errore");
    if (!testo || !testo->is_string()) return false;
    const auto& t = testo->get_ref<const std::string&>();
    return t.find("not connected") != std::string::npos || t.find("pending") != std::string::npos;
}

std::optional<std::vector<json>> voci_transazioni(const json& risultato) {
    const json* voci = membro(risultato, "items");
    if (!voci || !voci->is_array()) return std::nullopt;
    return voci->get<std::vector<json>>();
}

Spesi spesi_del_mese(std::span<const json> voci, std::string_view mese) {
    double somma = 0;
    std::size_t del_mese = 0;
    for (const auto& voce : voci) {
        const json* creata = membro(voce, "created_at");
        if (!creata || !creata->is_string()) continue;
        // Compared as text: the first seven characters decide, whatever time zone follows.
        if (!creata->get_ref<const std::string&>().starts_with(mese)) continue;
        ++del_mese;
        const json* azione = membro(voce, "action");
        const json* crediti = membro(voce, "credits");
        if (azione && *azione == "spend" && crediti && crediti->is_number()) somma += std::fabs(crediti->get<double>());
    }
    // Fewer than asked for is the whole history; an older item shows that the month's start is in.
    const bool completo = voci.size() < voci_chieste || del_mese < voci.size();
    return {arrotonda_4(somma), completo};
}

std::string riduci_piano(const json* tipo) {
    if (!tipo || !tipo->is_string()) return {};
    std::string piano;
    for (const char c : tipo->get_ref<const std::string&>()) {
        if (piano.size() == massimo_piano) break;
        if (testo::e_lettera_ascii(c) || testo::e_cifra(c) || c == ' ' || c == '_') piano += c;
    }
    return piano;
}

Esito<json> conto_a_secco(std::string_view valore) {
    const auto parti = testo::dividi(valore, ',');
    const auto crediti = numero_decimale(parti.empty() ? std::string_view{} : parti[0]);
    if (!crediti) return non_risponde("VRK_HIGGSFIELD_CREDITI non è un numero");
    const auto spesi = parti.size() > 2 ? numero_decimale(parti[2]) : std::nullopt;
    return json{{"crediti", *crediti},
                {"piano", parti.size() > 1 ? std::string(parti[1]) : std::string()},
                {"spesi_mese", spesi.value_or(0.0)},
                {"completo", true}};
}

Esito<json> conto_da_risposte(std::span<const json> risposte, std::string_view mese) {
    if (risposte.empty()) return non_risponde("nessuna risposta");
    PROVA_ASSEGNA(saldo, connessioni::leggi_risultato_strumento_mcp(risposte[0]));
    const json* crediti = membro(saldo, "credits");
    if (!crediti || !crediti->is_number()) return non_risponde("credits mancante");
    json conto{{"crediti", crediti->get<double>()},
               {"piano", riduci_piano(membro(saldo, "subscription_plan_type"))},
               {"spesi_mese", 0.0},
               {"completo", false}};
    if (risposte.size() < 2) return conto;
    // The spend is an extra: a failed transactions call still shows the balance.
    const auto movimenti = connessioni::leggi_risultato_strumento_mcp(risposte[1]);
    if (!movimenti) return conto;
    if (const auto voci = voci_transazioni(*movimenti)) {
        const auto spesi = spesi_del_mese(*voci, mese);
        conto["spesi_mese"] = spesi.spesi;
        conto["completo"] = spesi.completo;
    }
    return conto;
}

Esito<json> leggi_conto_higgsfield(std::string_view cartella) {
    if (e_a_secco()) {
        const auto valore = comune::variabile_di_prova_piena("VRK_HIGGSFIELD_CREDITI");
        if (!valore) return non_risponde("VRK_HIGGSFIELD_CREDITI assente");
        return conto_a_secco(*valore);
    }
    // Two direct tool calls of the server, no model turn: the balance, then the recent transactions.
    const json richieste[] = {
        connessioni::richiesta_mcp_call("higgsfield", "balance", json::object()),
        connessioni::richiesta_mcp_call("higgsfield", "transactions", {{"size", voci_chieste}}),
    };
    PROVA_ASSEGNA(risposte, connessioni::chiama_claude_una_volta(cartella, richieste, 40, da_riprovare_mcp));
    const std::string adesso = tempo::adesso_locale(tempo::Formato::ConFuso);
    const auto mese = testo::primi_caratteri(adesso, 7);
    return conto_da_risposte(risposte, mese);
}

}  // namespace vrk::higgsfield
