#include "app/comune/rapporto_ambiente.hpp"

#include "app/claude/claude.hpp"
#include "app/comune/cartella.hpp"
#include "app/comune/ambiente_figli.hpp"
#include "app/comune/file.hpp"
#include "app/comune/processo.hpp"
#include "app/comune/programmi.hpp"
#include "app/connessioni/connessioni.hpp"
#include "app/scrivania/scrivania.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/testo.hpp"

#include <charconv>

namespace vrk::comune {

namespace {

constexpr std::string_view nome_cartella_proposta = "Velandrino VRK77";
// Every probe that starts a program is bounded, so that the report always comes.
constexpr std::uint64_t secondi_versione_claude = 15;

template <class T>
json_ordinato o_null(const std::optional<T>& valore) {
    return valore ? json_ordinato(*valore) : json_ordinato(nullptr);
}

// The run of leading digits of a piece; nothing when there is none.
std::optional<std::string_view> cifre_iniziali(std::string_view pezzo) {
    std::size_t n = 0;
    while (n < pezzo.size() && testo::e_cifra(pezzo[n])) ++n;
    if (n == 0) return std::nullopt;
    return pezzo.substr(0, n);
}

// Claude Code, its account and its test: the keys of steps 3 to 5.
void sonda_claude(RapportoAmbiente& r, const std::optional<std::string>& claude) {
    if (claude) r.claude = versione_claude(r.home, *claude);
    if (!r.claude) return;
    const auto login = connessioni::leggi_login_claude(r.home);
    r.account = login.account;
    r.piano_claude = login.piano;
    const bool credenziali = disco::e_file_vero(percorsi::unisci_percorso(r.home, {".claude", ".credentials.json"}));
    if (!(login.accesso == true || (!login.accesso && credenziali))) {
        r.login = false;
        return;
    }
    const auto prova = claude::prova_claude_esegui(r.home);
    r.prova_claude = claude::in_json(prova);
    r.login = true;
    if (prova.esito == "piano") r.piano_claude = "nessuno";
    if (prova.esito == "accesso") {
        r.accesso_scaduto = true;
        r.login = false;
    }
}

}  // namespace

std::optional<std::string> versione_claude(std::string_view home, const std::string& claude) {
    processo::DescrizioneComando comando{
        .programma = claude, .argomenti = {"--version"}, .console = processo::Console::Nascosta};
    comando.imposta.emplace_back("PATH", testo::unisci(cartelle_ricerca_node(home), std::string(1, percorsi::separatore_path)));
    comando.imposta.emplace_back(variabile_home, home);
    const auto uscita = esegui_processo(comando, std::nullopt, secondi_versione_claude);
    if (!uscita || uscita->codice != 0) return std::nullopt;
    const auto versione = testo::taglia(uscita->uscita);
    if (versione.empty()) return std::nullopt;
    return std::string(versione);
}

std::optional<int> passo_iniziale(std::string_view t) {
    if (t.starts_with('+')) t.remove_prefix(1);
    if (t.empty() || t.size() > 3) return std::nullopt;
    int valore = 0;
    const auto [fine, esito] = std::from_chars(t.data(), t.data() + t.size(), valore);
    if (esito != std::errc() || fine != t.data() + t.size() || valore < 0 || valore > 255) return std::nullopt;
    return valore;
}

namespace windows {

std::optional<std::string> descrizione_sistema(std::string_view uscita) {
    const auto apre = uscita.find('[');
    const auto chiude = apre == std::string_view::npos ? apre : uscita.find(']', apre);
    if (chiude == std::string_view::npos) return std::nullopt;
    auto dentro = uscita.substr(apre + 1, chiude - apre - 1);
    const auto cifra = dentro.find_first_of("0123456789");
    if (cifra == std::string_view::npos) return std::nullopt;
    const auto pezzi = testo::dividi(dentro.substr(cifra), '.');
    if (pezzi.size() < 3) return std::nullopt;
    const auto maggiore = cifre_iniziali(pezzi[0]), minore = cifre_iniziali(pezzi[1]), build = cifre_iniziali(pezzi[2]);
    if (!maggiore || !minore || !build) return std::nullopt;
    const std::string numero_build(*build);
    if (*maggiore == "10" && *minore == "0") {
        // Windows 11 still says 10.0; the build tells them apart.
        const bool undici = numero_build.size() > 5 || (numero_build.size() == 5 && numero_build >= "22000");
        return std::string(undici ? "Windows 11" : "Windows 10") + " (build " + numero_build + ")";
    }
    return "Windows " + std::string(*maggiore) + "." + std::string(*minore) + " (build " + numero_build + ")";
}

}  // namespace windows

namespace posix {

std::optional<std::string> valore_os_release(std::string_view t, std::string_view chiave) {
    for (auto riga : testo::righe(t)) {
        riga = testo::taglia(riga);
        if (riga.size() <= chiave.size() || !riga.starts_with(chiave) || riga[chiave.size()] != '=') continue;
        auto valore = riga.substr(chiave.size() + 1);
        if (valore.size() >= 2 && (valore.front() == '"' || valore.front() == '\'') && valore.back() == valore.front())
            valore = valore.substr(1, valore.size() - 2);
        std::string uscita;
        for (std::size_t i = 0; i < valore.size(); ++i) {
            if (valore[i] == '\\' && i + 1 < valore.size()) ++i;
            uscita += valore[i];
        }
        return uscita;
    }
    return std::nullopt;
}

std::optional<std::string> descrizione_sistema(std::optional<std::string_view> os_release, std::string_view kernel,
                                               std::string_view versione_kernel) {
    std::string nome;
    if (os_release) {
        if (auto bello = valore_os_release(*os_release, "PRETTY_NAME"); bello && !bello->empty()) {
            nome = std::move(*bello);
        } else if (auto semplice = valore_os_release(*os_release, "NAME"); semplice && !semplice->empty()) {
            nome = std::move(*semplice);
            if (auto versione = valore_os_release(*os_release, "VERSION"); versione && !versione->empty())
                nome += " " + *versione;
        }
    }
    std::string nucleo(kernel);
    if (!versione_kernel.empty()) nucleo += (nucleo.empty() ? "" : " ") + std::string(versione_kernel);
    if (nome.empty()) return nucleo.empty() ? std::nullopt : std::optional<std::string>(nucleo);
    if (!nucleo.empty()) nome += " (" + nucleo + ")";
    return nome;
}

}  // namespace posix

json_ordinato in_json(const RapportoAmbiente& r) {
    json_ordinato v;
    v["secco"] = r.secco;
    v["macos"] = o_null(r.macos);
    v["home"] = r.home;
    v["cartella_proposta"] = r.cartella_proposta;
    v["node"] = o_null(r.node);
    v["node_ok"] = r.node_ok;
    v["node_origine"] = r.node_origine;
    v["claude"] = o_null(r.claude);
    v["login"] = o_null(r.login);
    v["piano_claude"] = o_null(r.piano_claude);
    v["account"] = o_null(r.account);
    v["prova_claude"] = r.prova_claude ? json_ordinato::parse(r.prova_claude->dump()) : json_ordinato(nullptr);
    v["accesso_scaduto"] = r.accesso_scaduto;
    v["node_mac"] = o_null(r.node_mac);
    v["claude_terminale"] = r.claude_terminale;
    v["versione_app"] = r.versione_app;
    v["passo_iniziale"] = o_null(r.passo_iniziale);
    v["auto"] = o_null(r.auto_);
    v["scrivania"] = r.scrivania;
    v["sistema"] = r.sistema;
    return v;
}

RapportoAmbiente cerca_ambiente(const std::optional<std::string>& file_impostazioni) {
    RapportoAmbiente r;
    r.secco = e_a_secco();
    r.home = percorsi::cartella_home();

    if (auto scelta = scegli_node(r.home)) {
        r.node = std::move(scelta->versione);
        r.node_origine = std::move(scelta->origine);
        r.node_ok = true;
    } else if (auto trovato = trova_in_cartelle_node("node", r.home)) {
        if (auto versione = versione_node(*trovato)) r.node = std::move(*versione);
    }

    const auto claude = trova_claude(r.home);
    sonda_claude(r, claude);
    r.node_mac = claude::node_dell_app(r.home);
    r.claude_terminale = claude::stato_serve_fatto(r.home, claude);
    r.macos = descrizione_di_questo_sistema();
    r.cartella_proposta = percorsi::unisci_percorso(r.home, {nome_cartella_proposta});

    if (r.secco) {
        if (const auto passo = variabile_di_prova("VRK_PASSO")) r.passo_iniziale = passo_iniziale(*passo);
        r.auto_ = variabile_di_prova("VRK_AUTO");
    }
    const auto cartella = cartella_salvata(file_impostazioni, r.home).value_or(r.cartella_proposta);
    const auto desktop = scrivania::leggi_scrivania_kit(cartella);
    if (const json* voluto = membro(desktop, "collegamento"); voluto && voluto->is_boolean()) r.scrivania = voluto->get<bool>();

    r.versione_app = VRK_VERSIONE;
    r.sistema = std::string(sistema);
    return r;
}

}  // namespace vrk::comune
