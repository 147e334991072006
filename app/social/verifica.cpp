#include "app/social/interno.hpp"
#include "app/social/social.hpp"

#include "app/comune/ambiente_figli.hpp"
#include "app/comune/file.hpp"
#include "app/comune/luogo.hpp"
#include "app/comune/processo.hpp"
#include "app/comune/programmi.hpp"
#include "piattaforma/terminale.hpp"
#include "piattaforma/testo.hpp"

#include <algorithm>
#include <array>

namespace vrk::social {

namespace {

constexpr std::uint64_t secondi_verifica = 30;
constexpr std::size_t massimo_account = 60;

constexpr auto piattaforme = std::to_array<std::string_view>({"instagram", "linkedin", "tiktok", "youtube"});
constexpr auto aree = std::to_array<std::string_view>({"pubblicazioni", "risposte", "crescita"});
constexpr auto livelli = std::to_array<std::string_view>({"spenta", "ok-titolare", "autonomia"});
constexpr auto passi_noti =
    std::to_array<std::string_view>({"node", "freni", "login", "avvio", "collega", "accettazione", "installazione"});

constexpr std::string_view py = "python3 moduli/collega-social/collega_social.py";

// A member counts only when it is the JSON value true.
bool vero(const json* valore) { return valore && valore->is_boolean() && valore->get<bool>(); }

const json* sotto(const json* oggetto, std::string_view chiave) { return oggetto ? membro(*oggetto, chiave) : nullptr; }

json account(const json* valore) {
    if (!valore || !valore->is_string()) return nullptr;
    std::string pulito;
    const auto tagliato = testo::taglia(valore->get_ref<const std::string&>());
    for (std::size_t pos = 0; pos < tagliato.size();) {
        const std::size_t inizio = pos;
        const auto c = testo::leggi_carattere(tagliato, pos);
        if (c && (*c < 0x20 || (*c >= 0x7F && *c <= 0x9F))) continue;
        pulito.append(tagliato.substr(inizio, pos - inizio));
    }
    pulito.resize(testo::primi_caratteri(pulito, massimo_account).size());
    if (pulito.empty()) return nullptr;
    return pulito;
}

json chi_parla(const json* valore) {
    json scelte = json::object();
    for (const auto area : aree) {
        const json* livello = sotto(valore, area);
        if (!livello || !livello->is_string()) continue;
        if (std::ranges::find(livelli, livello->get_ref<const std::string&>()) != livelli.end()) scelte[area] = *livello;
    }
    return scelte;
}

json riassumi_piattaforma(const json& voce) {
    return {
        {"account", account(membro(voce, "account"))},
        {"login", vero(membro(voce, "login_salvato")) || vero(membro(voce, "collegato"))},
        {"acceso", vero(sotto(membro(voce, "ponte"), "acceso"))},
        {"chi_parla", chi_parla(membro(voce, "chi_parla"))},
        {"confermate", vero(membro(voce, "confermate_dal_titolare"))},
        {"passo", passo_social(membro(voce, "passo_successivo"))},
    };
}

json comandi_con(std::string vai, const std::string& bash) {
    const std::string py_testo(py);
    return {
        {"vai", std::move(vai)},
        {"avvertenza", py_testo + " accetta"},
        {"librerie_controlla", bash + " moduli/collega-social/installa.sh --controlla"},
        {"librerie", bash + " moduli/collega-social/installa.sh --si"},
        {"account", py_testo + " account <social> <nome>"},
        {"login", bash + " moduli/collega-social/<social>/avvia.sh --login"},
        {"youtube", bash + " moduli/collega-social/youtube/collega.sh <file scaricato da Google>"},
        {"avvia", bash + " moduli/collega-social/<social>/avvia.sh --sfondo"},
        {"chi_parla", py_testo + " imposta <social> chi-parla <pubblicazioni|risposte|crescita> <spenta|ok-titolare|autonomia>"},
    };
}

}  // namespace

std::string passo_social(const json* passo) {
    if (!passo || passo->is_null()) return "fatto";
    if (passo->is_string() && std::ranges::find(passi_noti, passo->get_ref<const std::string&>()) != passi_noti.end())
        return passo->get<std::string>();
    return "altro";
}

json riassumi_verifica_social(const json& rapporto) {
    const json* comuni = membro(rapporto, "comuni");
    const json* elenco = membro(rapporto, "piattaforme");
    json riassunti = json::object();
    for (const auto nome : piattaforme) {
        const json* voce = sotto(elenco, nome);
        // A platform the report does not describe as an object is left out, not shown as empty.
        if (voce && voce->is_object()) riassunti[nome] = riassumi_piattaforma(*voce);
    }
    const json* node = sotto(comuni, "node");
    return {
        {"avvertenza", vero(sotto(sotto(comuni, "avvertenza"), "accettata"))},
        {"freni", vero(sotto(comuni, "freni"))},
        {"node", node && node->is_object()},
        {"librerie", vero(sotto(comuni, "librerie")) && vero(sotto(comuni, "chromium"))},
        {"passo_comune", passo_social(membro(rapporto, "passo_comune"))},
        {"piattaforme", std::move(riassunti)},
    };
}

namespace windows {

json comandi_social(std::string_view cartella, const std::optional<std::string>& bash) {
    using terminale::windows::virgolette_powershell;
    return comandi_con("cd " + virgolette_powershell(cartella), "& " + virgolette_powershell(bash.value_or("bash")));
}

json comandi_social(std::string_view cartella) {
    const auto risorse = comune::cartella_risorse();
    return comandi_social(
        cartella, comune::trova_git_bash(risorse ? std::optional<std::string_view>(*risorse) : std::nullopt));
}

}  // namespace windows

namespace posix {

json comandi_social(std::string_view cartella) {
    return comandi_con("cd '" + percorsi::apici_sh(cartella) + "'", "bash");
}

}  // namespace posix

Esito<json> social_collegati_stato(std::string cartella) {
    PROVA_ASSEGNA(qui, comune::luogo(cartella));
    const auto script = percorsi::unisci_percorso(qui.cartella, {"moduli", "collega-social", "collega_social.py"});
    if (!comune::e_file_esistente(script)) return json{{"modulo", "assente"}};

    processo::DescrizioneComando comando{
        .programma = comune::scegli_python(),
        .argomenti = {script, "verifica", "--json"},
        .cartella_lavoro = qui.cartella,
    };
    comune::ambiente_base(comando, qui.home, {}, {});
    comando.imposta.emplace_back("PYTHONDONTWRITEBYTECODE", "1");
    comando.imposta.emplace_back("PYTHONIOENCODING", "utf-8");
    PROVA_ASSEGNA(uscita, comune::esegui_processo(comando, std::nullopt, secondi_verifica));

    // The script's own texts never reach the panel: only a report of the known format counts.
    const auto rapporto = comune::leggi_json_uscita(uscita.uscita);
    const json* formato = rapporto ? membro(*rapporto, "formato") : nullptr;
    if (!formato || *formato != formato_verifica)
        return json{{"modulo", "presente"}, {"ok", false}, {"uscita", static_cast<std::int32_t>(uscita.codice)}};

    json risposta = riassumi_verifica_social(*rapporto);
    risposta["modulo"] = "presente";
    risposta["ok"] = true;
    risposta["comandi"] = comandi_social(qui.cartella);
    return risposta;
}

}  // namespace vrk::social
