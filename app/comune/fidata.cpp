#include "app/comune/fidata.hpp"

#include "app/comune/cartella.hpp"
#include "app/comune/file.hpp"
#include "app/comune/json_scorri.hpp"
#include "app/comune/lingua_file.hpp"
#include "app/comune/log.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/disco.hpp"
#include "piattaforma/esito.hpp"
#include "piattaforma/fd.hpp"
#include "piattaforma/json.hpp"
#include "piattaforma/lingua.hpp"
#include "piattaforma/privato.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace vrk::comune {

namespace windows {

std::string chiave_cartella_claude(std::string_view canonica) {
    std::string chiave(percorsi::windows::togli_prefisso_esteso(canonica));
    std::ranges::replace(chiave, '\\', '/');
    if (chiave.size() >= 4)
        while (!chiave.empty() && chiave.back() == '/') chiave.pop_back();
    return chiave;
}

}  // namespace windows

namespace posix {

std::string chiave_cartella_claude(std::string_view canonica) { return std::string(canonica); }

}  // namespace posix

namespace {

constexpr int tentativi = 3;
constexpr std::string_view prefisso_avviso = "cartella fidata per Claude Code non segnata: ";

// The process's markings share one temporary name, so they take turns.
std::mutex g_marcatura;

std::string testo_errno(int numero) { return Errore::da_errno("", numero).dettaglio; }

struct StatoFile {
    bool presente = false;
    std::int64_t modificato_ns = 0;
    std::uint64_t dimensione = 0;
    bool operator==(const StatoFile& altro) const {
        if (presente != altro.presente) return false;
        return !presente || (modificato_ns == altro.modificato_ns && dimensione == altro.dimensione);
    }
};

StatoFile stato_di(const std::string& percorso) {
    const auto info = disco::stato(percorso);
    if (!info) return {};
    return {true, info->modifica_ns, info->dimensione};
}

std::optional<std::string> canonico(const std::string& percorso, int& numero) {
    errno = 0;
    auto reale = disco::percorso_reale(percorso);
    // The resolver's own errno names the reason; a missing one still reads as a missing file.
    if (!reale) numero = errno != 0 ? errno : ENOENT;
    return reale;
}

// The whole file; nothing, with the system's error number in `numero`, when it cannot be read.
std::optional<std::string> leggi(const std::string& percorso, int& numero) {
    auto aperto = disco::apri_lettura(percorso);
    if (!aperto) {
        numero = aperto.error().codice;
        return std::nullopt;
    }
    const Fd fd = *std::move(aperto);
    auto dati = leggi_tutto(fd.get());
    if (!dati) {
        numero = dati.error().codice;
        return std::nullopt;
    }
    return *std::move(dati);
}

Esito<> scrivi_temporaneo(const std::string& temporaneo, std::string_view dati) {
    ::unlink(temporaneo.c_str());
    PROVA_ASSEGNA(fd, privato::crea_file_privato(temporaneo));
    auto esito = scrivi_tutto(fd.get(), dati);
    if (esito)
        if (auto sincronizzato = disco::sincronizza(fd.get()); !sincronizzato)
            esito = errore_errno("", sincronizzato.error().codice);
    if (esito && ::close(fd.rilascia()) != 0) esito = errore_errno("", errno);
    if (!esito) ::unlink(temporaneo.c_str());
    return esito;
}

// What a parsed object says of the folder's entry.
LetturaFidata giudica(const json& valore, std::string_view chiave) {
    const json* progetti = membro(valore, "projects");
    const json* voce = progetti ? membro(*progetti, chiave) : nullptr;
    const json* fidata = voce ? membro(*voce, "hasTrustDialogAccepted") : nullptr;
    if (fidata && *fidata == true) return LetturaFidata::Fidata;
    if (progetti && !progetti->is_null() && !progetti->is_object()) return LetturaFidata::ProgettiNonOggetto;
    if (voce && !voce->is_null() && !voce->is_object()) return LetturaFidata::VoceNonOggetto;
    return LetturaFidata::DaSegnare;
}

enum class Passo { Fatto, Cambiato };

// One read-merge-write; an error's message is the reason for the warning.
Esito<Passo> un_tentativo(const std::string& file, const std::string& chiave) {
    const auto prima = stato_di(file);
    int numero = 0;
    auto testo_file = leggi(file, numero);
    json valore = json::object();
    if (!testo_file && numero != ENOENT)
        return errore(TipoErrore::Lettura, "~/.claude.json non si legge (" + testo_errno(numero) + ")");
    if (testo_file) {
        // The usual case, a folder marked already, needs no tree of the whole file.
        if (leggi_fidata_scorrendo(*testo_file, chiave) == LetturaFidata::Fidata) return Passo::Fatto;
        auto analizzato = analizza_json(*testo_file);
        if (!analizzato || !analizzato->is_object())
            return errore(TipoErrore::Formato, "~/.claude.json non è JSON valido: lasciato com'era");
        valore = std::move(*analizzato);
    }
    switch (giudica(valore, chiave)) {
    case LetturaFidata::Fidata:
        return Passo::Fatto;
    case LetturaFidata::ProgettiNonOggetto:
        return errore(TipoErrore::Formato, "in ~/.claude.json «projects» non è un oggetto: lasciato com'era");
    case LetturaFidata::VoceNonOggetto:
        return errore(TipoErrore::Formato,
                      "in ~/.claude.json la voce della cartella non è un oggetto: lasciata com'era");
    case LetturaFidata::DaSegnare:
    case LetturaFidata::NonValido:
        break;
    }

    json& p = valore["projects"];
    if (p.is_null()) p = json::object();
    json& v = p[chiave];
    if (v.is_null()) v = json::object();
    v["hasTrustDialogAccepted"] = true;

    // Beside the file actually written, so that the rename stays on one file system.
    constexpr std::string_view separatori = percorsi::separatore == '/' ? "/" : "\\/";
    const auto cartella = file.substr(0, file.find_last_of(separatori) + 1);
    const auto temporaneo = cartella + ".claude.json.velandrino-" + std::to_string(::getpid());
    PROVA(scrivi_temporaneo(temporaneo, testo_json(valore, 2) + "\n"));
    (void)privato::rendi_privato_file(temporaneo);
    // Claude Code rewrites this file itself; a change since the read means our copy is stale.
    if (!(stato_di(file) == prima)) {
        ::unlink(temporaneo.c_str());
        return Passo::Cambiato;
    }
    if (const int errore_rinomina = sostituisci_file(temporaneo, file); errore_rinomina != 0) {
        ::unlink(temporaneo.c_str());
        return errore(TipoErrore::Sistema, testo_errno(errore_rinomina));
    }
    return Passo::Fatto;
}

Esito<> segna(std::string_view home, std::string_view cartella) {
    int numero = 0;
    const auto canonica = canonico(std::string(cartella), numero);
    if (!canonica) return errore(TipoErrore::Sistema, "cartella non trovata (" + testo_errno(numero) + ")");
    const auto chiave = chiave_cartella_claude(*canonica);

    auto file = percorsi::unisci_percorso(home, {".claude.json"});
    if (const auto voce = disco::stato_voce(file); voce && voce->tipo == disco::Tipo::Collegamento) {
        const auto reale = canonico(file, numero);
        if (!reale)
            return errore(TipoErrore::Sistema,
                          "~/.claude.json è un collegamento che non porta a niente (" + testo_errno(numero) + ")");
        file = *reale;
    }
    for (int i = 0; i < tentativi; ++i) {
        PROVA_ASSEGNA(passo, un_tentativo(file, chiave));
        if (passo == Passo::Fatto) return {};
    }
    return errore(TipoErrore::Sistema, "~/.claude.json cambiava di continuo: riprovo la prossima volta");
}

}  // namespace

LetturaFidata leggi_fidata_intera(std::string_view testo, std::string_view chiave) {
    const auto valore = analizza_json(testo);
    if (!valore || !valore->is_object()) return LetturaFidata::NonValido;
    return giudica(*valore, chiave);
}

std::optional<LetturaFidata> leggi_fidata_scorrendo(std::string_view testo, std::string_view chiave) {
    const auto scorsa = scorri_json(testo, "projects", chiave);
    if (!scorsa) return std::nullopt;
    // The scan checked every value whole, so its first character tells its kind.
    if (!scorsa->valore || scorsa->valore->front() == 'n') return LetturaFidata::DaSegnare;
    if (scorsa->valore->front() != '{') return LetturaFidata::ProgettiNonOggetto;
    if (!scorsa->membro || scorsa->membro->front() == 'n') return LetturaFidata::DaSegnare;
    if (scorsa->membro->front() != '{') return LetturaFidata::VoceNonOggetto;
    const auto voce = analizza_json(*scorsa->membro);
    if (!voce) return std::nullopt;
    const json* fidata = membro(*voce, "hasTrustDialogAccepted");
    return fidata && *fidata == true ? LetturaFidata::Fidata : LetturaFidata::DaSegnare;
}

void segna_cartella_fidata(std::string_view home, std::string_view cartella) {
    if (e_a_secco() && !e_cartella_temporanea(home)) {
        scrivi_log_installer("cartella fidata per Claude Code: " + std::string(cartella));
        return;
    }
    std::lock_guard blocco(g_marcatura);
    if (auto esito = segna(home, cartella); !esito)
        scrivi_avviso(std::string(prefisso_avviso) + esito.error().messaggio, home);
}

void prepara_cartella_salvata(const std::string& file_impostazioni) {
    const auto testo_file = leggi_testo(file_impostazioni);
    if (!testo_file) return;
    const auto impostazioni = analizza_json(*testo_file);
    const json* voce = impostazioni ? membro(*impostazioni, "cartella") : nullptr;
    if (!voce || !voce->is_string()) return;
    const auto home = percorsi::cartella_home();
    const auto cartella = valida_cartella(voce->get_ref<const std::string&>(), home, e_a_secco());
    if (!cartella) return;
    if (const auto info = disco::stato(*cartella); !info || info->tipo != disco::Tipo::Cartella) return;
    segna_cartella_fidata(home, *cartella);
    salva_lingua(*cartella, inglese() ? "en" : "it");
}

}  // namespace vrk::comune
