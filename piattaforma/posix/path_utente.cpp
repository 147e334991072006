// The user PATH on POSIX systems: path.sh in the application's folder, sourced by a marked block
// in the two start files that login and interactive shells read.
#include "piattaforma/path_utente.hpp"

#include "piattaforma/fd.hpp"
#include "piattaforma/privato.hpp"
#include "piattaforma/testo.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>

namespace vrk::path_utente {

namespace {

constexpr std::string_view nome_file_path = "path.sh";
constexpr auto file_avvio = std::to_array<std::string_view>({".profile", ".bashrc"});
constexpr std::size_t massimo_file_avvio = 4 * 1024 * 1024;

std::string file_path(const PostoPath& posto) { return percorsi::unisci_percorso(posto.cartella, {nome_file_path}); }

// The whole file; nothing when it does not exist.
Esito<std::optional<std::string>> leggi_se_c_e(const std::string& percorso, int flag_apertura) {
    Fd fd(::open(percorso.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | flag_apertura));
    if (!fd) {
        if (errno == ENOENT) return std::optional<std::string>{};
        return errore_errno("open " + percorso, errno);
    }
    struct stat info{};
    if (::fstat(fd.get(), &info) != 0) return errore_errno("fstat", errno);
    if (!S_ISREG(info.st_mode) || info.st_size > static_cast<off_t>(massimo_file_avvio))
        return errore(TipoErrore::Formato, percorso + ": non è un file normale");
    PROVA_ASSEGNA(dati, leggi_tutto(fd.get()));
    return std::optional<std::string>(std::move(dati));
}

// The file a start file's name leads to: a dotfile kept elsewhere and linked into the home is
// edited where it lives, and the link stays.
Esito<std::string> destinazione(const std::string& percorso) {
    struct stat info{};
    if (::lstat(percorso.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return percorso;
    std::unique_ptr<char, decltype(&std::free)> reale(::realpath(percorso.c_str(), nullptr), &std::free);
    if (!reale) return errore_errno("realpath " + percorso, errno);
    return std::string(reale.get());
}

// Replaces the file with `contenuto` through a sibling and a rename, keeping its mode (0644 for
// a new one, as the system's own skeleton files have).
Esito<> sostituisci_file(const std::string& percorso, std::string_view contenuto) {
    struct stat info{};
    const mode_t modo = ::stat(percorso.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0644;
    const std::string temporaneo = percorso + ".velandrino-" + std::to_string(::getpid());
    ::unlink(temporaneo.c_str());
    Fd fd(::open(temporaneo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return errore_errno("open " + temporaneo, errno);
    auto scritto = scrivi_tutto(fd.get(), contenuto);
    if (scritto && ::fchmod(fd.get(), modo) != 0) scritto = errore_errno("chmod", errno);
    if (scritto && ::fsync(fd.get()) != 0) scritto = errore_errno("fsync", errno);
    if (scritto && ::close(fd.rilascia()) != 0) scritto = errore_errno("close", errno);
    if (scritto && ::rename(temporaneo.c_str(), percorso.c_str()) != 0) scritto = errore_errno("rename", errno);
    if (!scritto) ::unlink(temporaneo.c_str());
    return scritto;
}

// `cambia` gets the file's text (nothing when it does not exist) and answers the new text, or
// nothing to leave the file as it is, or an empty optional inside to remove the file.
using Cambio = std::function<std::optional<std::optional<std::string>>(const std::optional<std::string>&)>;

Esito<> cambia_file_avvio(const std::string& home, std::string_view nome, const Cambio& cambia) {
    PROVA_ASSEGNA(percorso, destinazione(percorsi::unisci_percorso(home, {nome})));
    PROVA_ASSEGNA(attuale, leggi_se_c_e(percorso, 0));
    const auto nuovo = cambia(attuale);
    if (!nuovo) return {};
    if (!*nuovo) {
        if (::unlink(percorso.c_str()) != 0 && errno != ENOENT) return errore_errno("unlink " + percorso, errno);
        return {};
    }
    return sostituisci_file(percorso, **nuovo);
}

Esito<> aggiungi_blocchi(const PostoPath& posto) {
    const auto sorgente = file_path(posto);
    for (auto nome : file_avvio)
        PROVA(cambia_file_avvio(posto.home, nome, [&](const std::optional<std::string>& t) {
            std::optional<std::optional<std::string>> nuovo;
            if (t && posix::ha_blocco(*t)) return nuovo;
            nuovo.emplace(posix::con_blocco(t.value_or(""), sorgente, !t.has_value()));
            return nuovo;
        }));
    return {};
}

Esito<> togli_blocchi(const PostoPath& posto) {
    for (auto nome : file_avvio)
        PROVA(cambia_file_avvio(posto.home, nome, [](const std::optional<std::string>& t) {
            std::optional<std::optional<std::string>> nuovo;
            if (!t) return nuovo;
            auto senza = posix::senza_blocco(*t);
            if (!senza) return nuovo;
            if (senza->era_nuovo)
                nuovo.emplace(std::nullopt);
            else
                nuovo.emplace(std::move(senza->testo));
            return nuovo;
        }));
    return {};
}

}  // namespace

Esito<std::optional<ValorePath>> leggi_path_utente(const PostoPath& posto) {
    const auto percorso = file_path(posto);
    PROVA_ASSEGNA(testo_file, leggi_se_c_e(percorso, O_NOFOLLOW));
    if (!testo_file) return std::optional<ValorePath>{};
    auto valore = posix::valore_da_file_path(*testo_file);
    if (!valore) return errore(TipoErrore::Formato, percorso + " non si legge: lasciato com'era");
    return std::optional<ValorePath>(ValorePath{std::move(*valore), TipoValore::Espandibile});
}

Esito<> scrivi_path_utente(const PostoPath& posto, std::string_view valore, TipoValore) {
    bool pieno = false;
    for (auto voce : testo::dividi(valore, posix::separatore)) pieno = pieno || !testo::taglia(voce).empty();
    const auto percorso = file_path(posto);
    if (!pieno) {
        PROVA(togli_blocchi(posto));
        if (::unlink(percorso.c_str()) != 0 && errno != ENOENT) return errore_errno("unlink " + percorso, errno);
        return {};
    }
    PROVA(privato::crea_cartella_privata(posto.cartella));
    PROVA(privato::scrivi_file_privato(percorso, posix::testo_file_path(valore)));
    return aggiungi_blocchi(posto);
}

Esito<> togli_path_utente(const PostoPath& posto) { return scrivi_path_utente(posto, "", TipoValore::Espandibile); }

void avvisa_cambio_ambiente() {}

}  // namespace vrk::path_utente
