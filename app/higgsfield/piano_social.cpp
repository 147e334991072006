// The social content plan of the work folder: the plan files and one folder per post under
// `social`, read only; the application makes the folder and shows it, and writes nothing in it.
#include "app/higgsfield/higgsfield.hpp"
#include "app/higgsfield/interno.hpp"

#include "app/comune/file.hpp"
#include "app/comune/log.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/apri.hpp"
#include "piattaforma/tempo.hpp"
#include "piattaforma/testo.hpp"

#include <dirent.h>

#include <algorithm>
#include <memory>

namespace vrk::higgsfield {

namespace {

constexpr std::size_t post_mostrati = 8;

struct ChiudiCartella {
    void operator()(DIR* d) const noexcept { ::closedir(d); }
};

std::vector<std::string> nomi_in(const std::string& cartella) {
    std::vector<std::string> nomi;
    std::unique_ptr<DIR, ChiudiCartella> elenco(::opendir(cartella.c_str()));
    if (!elenco) return nomi;
    while (const dirent* voce = ::readdir(elenco.get())) {
        const std::string_view nome = voce->d_name;
        if (nome == "." || nome == "..") continue;
        nomi.emplace_back(nome);
    }
    return nomi;
}

// A whole UTF-8 file as JSON; nothing for a missing, unreadable, non-UTF-8 or non-JSON file.
std::optional<json> leggi_json_utf8(const std::string& percorso) {
    const auto testo_file = comune::leggi_testo(percorso);
    if (!testo_file || !testo::utf8_valido(*testo_file)) return std::nullopt;
    return analizza_json(*testo_file);
}

json testo_tagliato(const json& post, std::string_view chiave, std::size_t massimo) {
    const json* valore = membro(post, chiave);
    if (!valore || !valore->is_string()) return nullptr;
    return std::string(testo::primi_caratteri(valore->get_ref<const std::string&>(), massimo));
}

// A record's member, null when it has none.
const json& campo(const json& record, std::string_view chiave) {
    static const json nullo;
    const json* valore = membro(record, chiave);
    return valore ? *valore : nullo;
}

bool numero_naturale(const json* valore) {
    return valore && (valore->is_number_unsigned() || (valore->is_number_integer() && valore->get<std::int64_t>() >= 0));
}

json riassunto_piano(const std::string& percorso) {
    const auto piano = leggi_json_utf8(percorso);
    if (!piano) return nullptr;
    const json* settimana = membro(*piano, "settimana");
    const json* post = membro(*piano, "post");
    return {{"settimana", settimana && settimana->is_string()
                              ? std::string(testo::primi_caratteri(settimana->get_ref<const std::string&>(), 10))
                              : std::string()},
            {"post", post && post->is_array() ? post->size() : 0}};
}

}  // namespace

bool nome_cartella_post(std::string_view nome) noexcept {
    if (nome.size() != 17 && nome.size() != 18) return false;
    constexpr std::string_view modello = "0000-00-00_post-0";
    for (std::size_t i = 0; i < nome.size(); ++i) {
        const char atteso = i < modello.size() ? modello[i] : '0';
        if (atteso == '0' ? !testo::e_cifra(nome[i]) : nome[i] != atteso) return false;
    }
    return true;
}

bool nome_piano(std::string_view nome) noexcept { return nome.starts_with("piano_") && nome.ends_with(".json"); }

bool modulo_social_presente(std::string_view cartella) {
    return comune::e_file_esistente(percorsi::unisci_percorso(cartella, {"moduli", "contenuti-social", "social.py"}));
}

json record_post(std::string_view nome_cartella, const json& post) {
    const json* numero = membro(post, "numero");
    const json* crediti = membro(post, "crediti");
    return {
        {"cartella", "social/" + std::string(nome_cartella)},
        {"numero", numero_naturale(numero) ? *numero : json(nullptr)},
        {"giorno", testo_tagliato(post, "giorno", 10)},
        {"orario", testo_tagliato(post, "orario", 5)},
        {"tipo", testo_tagliato(post, "tipo", 10)},
        {"stato", testo_tagliato(post, "stato", 12)},
        {"idea", testo_tagliato(post, "idea", 160)},
        {"crediti", crediti && crediti->is_number() ? crediti->get<double>() : 0.0},
        {"file", testo_tagliato(post, "file", 40)},
    };
}

bool ordine_post(const json& a, const json& b) {
    const json& giorno_a = campo(a, "giorno");
    const json& giorno_b = campo(b, "giorno");
    if (giorno_a.is_string() != giorno_b.is_string()) return !giorno_a.is_string();
    if (giorno_a.is_string() && giorno_a != giorno_b)
        return giorno_a.get_ref<const std::string&>() < giorno_b.get_ref<const std::string&>();
    const bool con_a = numero_naturale(&campo(a, "numero"));
    const bool con_b = numero_naturale(&campo(b, "numero"));
    if (con_a != con_b) return !con_a;
    if (!con_a) return false;
    return campo(a, "numero").get<std::uint64_t>() < campo(b, "numero").get<std::uint64_t>();
}

json stato_piano_social(std::string_view cartella) {
    const auto social = percorsi::unisci_percorso(cartella, {"social"});
    std::vector<std::string> piani;
    std::vector<json> post;
    for (const auto& nome_grezzo : nomi_in(social)) {
        const auto nome = testo::utf8_sostituisci(nome_grezzo);
        if (nome_piano(nome)) {
            piani.push_back(nome_grezzo);
            continue;
        }
        const auto percorso = percorsi::unisci_percorso(social, {nome_grezzo});
        if (!nome_cartella_post(nome) || !comune::e_cartella_esistente(percorso)) continue;
        const auto letto = leggi_json_utf8(percorsi::unisci_percorso(percorso, {"post.json"}));
        if (letto) post.push_back(record_post(nome, *letto));
    }
    std::ranges::stable_sort(post, ordine_post);

    json piano = nullptr;
    if (!piani.empty()) piano = riassunto_piano(percorsi::unisci_percorso(social, {std::ranges::max(piani)}));

    // An empty month text (the local time unreadable) lets every dated post count.
    const std::string adesso = tempo::adesso_locale(tempo::Formato::Data);
    const auto mese = testo::primi_caratteri(adesso, 7);
    double crediti = 0;
    std::size_t pronti = 0;
    for (const auto& record : post) {
        const json& giorno = campo(record, "giorno");
        if (giorno.is_string() && giorno.get_ref<const std::string&>().starts_with(mese))
            crediti += campo(record, "crediti").get<double>();
        if (campo(record, "stato") == "pronto") ++pronti;
    }
    const auto da = post.size() > post_mostrati ? post.size() - post_mostrati : 0;
    return {
        {"modulo", modulo_social_presente(cartella)},
        {"piano", std::move(piano)},
        {"post", json(std::vector<json>(post.begin() + static_cast<std::ptrdiff_t>(da), post.end()))},
        {"pronti", pronti},
        {"crediti_mese", arrotonda_4(crediti)},
    };
}

Esito<json> social_stato(std::string cartella) {
    PROVA_ASSEGNA(qui, luogo(cartella));
    return stato_piano_social(qui.cartella);
}

Esito<void> social_apri(std::string cartella) {
    PROVA_ASSEGNA(qui, luogo(cartella));
    const auto social = percorsi::unisci_percorso(qui.cartella, {"social"});
    PROVA(crea_cartelle(social));
    if (e_a_secco()) {
        comune::scrivi_log_installer(apri::riga_apertura(social));
        return {};
    }
    return apri::apri_con_sistema(social);
}

}  // namespace vrk::higgsfield
