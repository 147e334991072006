#include "app/connessioni/connessioni.hpp"

#include "app/comune/ambiente_figli.hpp"
#include "app/comune/processo.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/testo.hpp"
#include "piattaforma/unicode.hpp"

namespace vrk::connessioni {

namespace {

constexpr std::uint64_t secondi_stato = 20;

bool lettera_cifra_o(char c, std::string_view altri) {
    return testo::e_lettera_ascii(c) || testo::e_cifra(c) || altri.find(c) != std::string_view::npos;
}

std::optional<std::string> piano_da(const json& stato) {
    const json* tipo = membro(stato, "subscriptionType");
    if (!tipo || !tipo->is_string()) return std::nullopt;
    auto piano = unicode::minuscolo(tipo->get_ref<const std::string&>());
    if (piano.size() > 20) return std::nullopt;
    for (char c : piano)
        if (!lettera_cifra_o(c, "_")) return std::nullopt;
    return piano;
}

// The first character, "***@" and the domain in small letters, so that the page can show whose
// account it is without showing the address.
std::optional<std::string> account_da(const json& stato) {
    const json* email = membro(stato, "email");
    if (!email || !email->is_string()) return std::nullopt;
    const auto indirizzo = testo::taglia(email->get_ref<const std::string&>());
    std::size_t dopo_primo = 0;
    const auto primo = testo::leggi_carattere(indirizzo, dopo_primo);
    if (!primo || !unicode::e_lettera_o_numero(*primo)) return std::nullopt;
    const auto chiocciola = indirizzo.find('@', dopo_primo);
    if (chiocciola == std::string_view::npos) return std::nullopt;
    const auto dominio = indirizzo.substr(chiocciola + 1);
    if (dominio.size() < 3 || dominio.size() > 80 || dominio.find('.') == std::string_view::npos) return std::nullopt;
    for (char c : dominio)
        if (!lettera_cifra_o(c, ".-")) return std::nullopt;
    return std::string(indirizzo.substr(0, dopo_primo)) + "***@" + testo::minuscolo_ascii(dominio);
}

}  // namespace

LoginClaude login_da_stato(const json& stato) {
    LoginClaude login;
    login.piano = piano_da(stato);
    if (const json* dentro = membro(stato, "loggedIn"); dentro && dentro->is_boolean()) login.accesso = dentro->get<bool>();
    if (login.accesso == true) login.account = account_da(stato);
    return login;
}

LoginClaude leggi_login_claude(std::string_view home) {
    const auto claude = comune::trova_claude(home);
    if (!claude) return {};
    processo::DescrizioneComando comando{.programma = *claude, .argomenti = {"auth", "status", "--json"}};
    comune::ambiente_claude_code(comando, home, *claude);
    // The exit status is not looked at: a signed-out Claude Code answers its JSON with 1.
    const auto uscita = comune::esegui_processo(comando, std::nullopt, secondi_stato);
    if (!uscita) return {};
    const auto stato = analizza_json(testo::taglia(uscita->uscita));
    if (!stato) return {};
    return login_da_stato(*stato);
}

}  // namespace vrk::connessioni
