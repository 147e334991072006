#include "app/comune/processo.hpp"

#include "piattaforma/lingua.hpp"
#include "piattaforma/testo.hpp"

#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace vrk::comune {

namespace {

// Far beyond any run of the system, and small enough not to overflow the clock.
constexpr std::uint64_t secondi_massimi = 100ull * 365 * 24 * 3600;

}  // namespace

Esito<UscitaProcesso> esegui_processo(const DescrizioneComando& comando, std::optional<std::string_view> ingresso,
                                      std::uint64_t secondi, const processo::Annullamento* annullamento) {
    const auto limite = std::chrono::seconds(static_cast<std::int64_t>(std::min(secondi, secondi_massimi)));
    auto esito = processo::esegui(comando, {.ingresso = ingresso, .limite = limite, .annullamento = annullamento});
    if (!esito) {
        auto e = std::move(esito).error();
        if (e.tipo == TipoErrore::Avvio)
            e.messaggio = std::string(tr("Il programma non parte: ", "The program doesn’t start: ")) + e.messaggio + ".";
        return std::unexpected(std::move(e));
    }
    return UscitaProcesso{
        .codice = static_cast<std::uint32_t>(esito->codice),
        .uscita = testo::utf8_sostituisci(esito->uscita),
        .errori = testo::utf8_sostituisci(esito->errori),
    };
}

std::optional<json> leggi_json_uscita(std::string_view uscita) {
    if (auto tutto = analizza_json(uscita); tutto && tutto->is_object()) return tutto;
    if (const auto pos = uscita.find("\n{"); pos != std::string_view::npos)
        if (auto coda = analizza_json(uscita.substr(pos)); coda && coda->is_object()) return coda;
    const auto righe = testo::righe(uscita);
    for (auto it = righe.rbegin(); it != righe.rend(); ++it) {
        const auto riga = testo::taglia(*it);
        if (!riga.starts_with('{')) continue;
        if (auto oggetto = analizza_json(riga); oggetto && oggetto->is_object()) return oggetto;
    }
    return std::nullopt;
}

Esito<std::optional<std::string>> leggi_riga(LettoreRighe& l) {
    for (;;) {
        if (const auto fine_riga = l.m_attesa.find('\n'); fine_riga != std::string::npos || l.m_fine) {
            if (fine_riga == std::string::npos && l.m_attesa.empty()) return std::optional<std::string>{};
            std::string riga = l.m_attesa.substr(0, fine_riga);
            l.m_attesa.erase(0, fine_riga == std::string::npos ? std::string::npos : fine_riga + 1);
            if (fine_riga != std::string::npos && riga.ends_with('\r')) riga.pop_back();
            if (!testo::utf8_valido(riga)) return errore(TipoErrore::Lettura, std::string(tr("riga non UTF-8", "line not in UTF-8")));
            return std::optional<std::string>(std::move(riga));
        }
        char blocco[8192];
        const auto letti = ::read(l.m_fd.get(), blocco, sizeof blocco);
        if (letti < 0 && errno == EINTR) continue;
        if (letti < 0) return errore(TipoErrore::Lettura, Errore::da_errno("read", errno).messaggio, errno);
        if (letti == 0)
            l.m_fine = true;
        else
            l.m_attesa.append(blocco, static_cast<std::size_t>(letti));
    }
}

void pompa_righe_canale(Fd tubo, Mittente<std::string> mittente) {
    LettoreRighe lettore(std::move(tubo));
    for (;;) {
        auto riga = leggi_riga(lettore);
        if (!riga || !*riga) return;
        if (!mittente.invia(std::move(**riga))) return;
    }
}

void pompa_righe_elenco(Fd tubo, Mittente<std::string> mittente, std::shared_ptr<ElencoRighe> elenco) {
    LettoreRighe lettore(std::move(tubo));
    for (bool prima = true;; prima = false) {
        auto riga = leggi_riga(lettore);
        if (!riga || !*riga) return;
        if (prima) mittente.invia(**riga);
        std::lock_guard blocco(elenco->mutex);
        elenco->righe.push_back(std::move(**riga));
    }
}

std::string sostituisci_carattere(std::string_view t, char32_t carattere, std::string_view sostituto) {
    std::string uscita;
    uscita.reserve(t.size());
    for (std::size_t pos = 0; pos < t.size();) {
        const std::size_t inizio = pos;
        const auto c = testo::leggi_carattere(t, pos);
        if (c && *c == carattere)
            uscita.append(sostituto);
        else
            uscita.append(t.substr(inizio, pos - inizio));
    }
    return uscita;
}

namespace {

std::vector<std::string> argomenti_curl(std::string_view scarto, std::string_view url) {
    return {"-s",      "-L",          "--max-time",  "30",           "--noproxy", "*",
            "--proto", "=http,https", "--proto-redir", "=http,https", "-o",        std::string(scarto),
            std::string(url)};
}

bool e_http(std::string_view url) { return url.starts_with("http://") || url.starts_with("https://"); }

}  // namespace

namespace windows {

DescrizioneComando comando_segui_url(std::string_view systemroot, std::string_view url) {
    return {.programma = percorsi::windows::unisci_percorso(systemroot, {"System32", "curl.exe"}),
            .argomenti = argomenti_curl("NUL", url)};
}

}  // namespace windows

namespace posix {

DescrizioneComando comando_segui_url(std::string_view url) {
    return {.programma = "curl", .argomenti = argomenti_curl("/dev/null", url)};
}

}  // namespace posix

Esito<> segui_url_con_curl(std::string_view url) {
    if (!e_http(url))
        return errore(TipoErrore::Argomenti, std::string(tr("Questo indirizzo non si apre: non è un indirizzo web.",
                                                            "This address doesn’t open: it isn’t a web address.")));
    using namespace std::chrono_literals;
    PROVA_ASSEGNA(figlio, processo::Figlio::avvia(posix::comando_segui_url(url),
                                                  {processo::Flusso::Nullo, processo::Flusso::Eredita,
                                                   processo::Flusso::Eredita}));
    // curl stops itself after 30 seconds; the margin covers its start and its own clean-up.
    PROVA(figlio.attendi_fino(std::chrono::steady_clock::now() + 40s));
    figlio.termina();
    return {};
}

}  // namespace vrk::comune
