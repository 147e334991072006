#include "piattaforma/esito.hpp"

#include "piattaforma/lingua.hpp"

#include <array>
#include <cerrno>
#include <system_error>

namespace vrk {

namespace {

// Why a call failed, and what the customer can do about it, by the system's error number.
struct Motivo {
    int numero;
    Testo perche;
    Testo rimedio;
};

constexpr Testo riprova{"Riprova; se succede ancora, manda il rapporto a VRK dalla Casa.",
                        "Try again; if it happens again, send the report to VRK from Home."};
constexpr Testo sposta{"Sposta o rinomina quello che c'è al suo posto e riprova.",
                       "Move or rename what is in its place and try again."};
constexpr Testo permessi{"Controlla i permessi della cartella e riprova.", "Check the folder’s permissions and try again."};
constexpr Testo chiudi{"Chiudi il programma che lo usa e riprova.", "Close the program that uses it and try again."};
constexpr Testo meno_programmi{"Chiudi qualche programma e riprova.", "Close some programs and try again."};

// clang-format off
constexpr auto motivi = std::to_array<Motivo>({
    {EACCES, {"il sistema non dà il permesso", "the system doesn’t give permission"}, permessi},
    {EPERM, {"il sistema non lo permette", "the system doesn’t allow it"}, permessi},
    {ENOENT, {"non c'è", "it isn’t there"}, {"Controlla che ci sia ancora e riprova.", "Check that it’s still there and try again."}},
    {EEXIST, {"c'è già qualcosa con quel nome", "something with that name is already there"}, sposta},
    {ENOTDIR, {"al posto di una cartella c'è un file", "there is a file where a folder should be"}, sposta},
    {EISDIR, {"al posto di un file c'è una cartella", "there is a folder where a file should be"}, sposta},
    {ELOOP, {"al suo posto c'è un collegamento", "there is a link in its place"}, sposta},
    {ENOTEMPTY, {"la cartella non è vuota", "the folder isn’t empty"}, sposta},
    {ENOSPC, {"il disco è pieno", "the disk is full"}, {"Libera un po' di spazio sul disco e riprova.", "Free some space on the disk and try again."}},
    {EROFS, {"il disco è in sola lettura", "the disk is read-only"}, {"Usa una cartella su un disco dove si può scrivere.", "Use a folder on a disk that can be written to."}},
    {EBUSY, {"un altro programma lo sta usando", "another program is using it"}, chiudi},
    {ETXTBSY, {"un altro programma lo sta usando", "another program is using it"}, chiudi},
    {EXDEV, {"sta su un altro disco", "it’s on another disk"}, riprova},
    {ENAMETOOLONG, {"il nome è troppo lungo", "the name is too long"}, {"Usa un nome o una cartella più corti e riprova.", "Use a shorter name or folder and try again."}},
    {EMFILE, {"ci sono troppi file aperti", "too many files are open"}, meno_programmi},
    {ENFILE, {"ci sono troppi file aperti", "too many files are open"}, meno_programmi},
    {ENOMEM, {"il computer non ha più memoria libera", "the computer has run out of free memory"}, meno_programmi},
    {EIO, {"il disco non ha risposto bene", "the disk didn’t respond properly"}, riprova},
    {EAGAIN, {"è occupato in questo momento", "it’s busy right now"}, {"Riprova tra poco.", "Try again in a moment."}},
    {EINTR, {"è stato interrotto", "it was interrupted"}, {"Riprova tra poco.", "Try again in a moment."}},
    {ETIMEDOUT, {"non ha risposto in tempo", "it didn’t answer in time"}, {"Riprova tra poco.", "Try again in a moment."}},
    {ENOEXEC, {"non è un programma che questo computer sa avviare", "it isn’t a program this computer can start"}, riprova},
});

// What the call was doing, by the name of the call (its first word).
struct Azione {
    std::string_view chiamata;
    Testo cosa;
};
constexpr auto azioni = std::to_array<Azione>({
    {"open", {"ad aprire un file", "open a file"}},
    {"openat", {"ad aprire un file", "open a file"}},
    {"read", {"a leggere un file", "read a file"}},
    {"write", {"a scrivere un file", "write a file"}},
    {"fsync", {"a scrivere un file", "write a file"}},
    {"close", {"a scrivere un file", "write a file"}},
    {"futimens", {"a scrivere un file", "write a file"}},
    {"copia", {"a copiare un file", "copy a file"}},
    {"rename", {"a spostare un file", "move a file"}},
    {"link", {"a spostare un file", "move a file"}},
    {"mkdir", {"a creare una cartella", "create a folder"}},
    {"unlink", {"a togliere un file", "remove a file"}},
    {"rmdir", {"a togliere una cartella", "remove a folder"}},
    {"stat", {"a guardare un file", "look at a file"}},
    {"lstat", {"a guardare un file", "look at a file"}},
    {"fstat", {"a guardare un file", "look at a file"}},
    {"realpath", {"a trovare una cartella", "find a folder"}},
    {"chmod", {"a rendere privato un file", "make a file private"}},
    {"rendi_privato", {"a rendere privato un file", "make a file private"}},
    {"removexattr", {"a rendere privato un file", "make a file private"}},
    {"flock", {"a prendere il turno su un file", "take its turn on a file"}},
});
// clang-format on

const Motivo* motivo(int numero) {
    for (const auto& voce : motivi)
        if (voce.numero == numero) return &voce;
    return nullptr;
}

std::string_view cosa_della_chiamata(std::string_view chiamata) {
    const auto nome = chiamata.substr(0, chiamata.find(' '));
    for (const auto& azione : azioni)
        if (azione.chiamata == nome) return azione.cosa();
    return tr("a fare un'operazione sul computer", "do something on the computer");
}

// "Non sono riuscito <a cosa>: <perché>. <rimedio>"
std::string frase_di_sistema(std::string_view cosa, std::string_view perche, const Testo& rimedio) {
    return std::string(tr("Non sono riuscito ", "I couldn’t ")) + std::string(cosa) + ": " + std::string(perche) + ". " +
           std::string(rimedio());
}

}  // namespace

std::string motivo_di_sistema(int numero) {
    if (const auto* voce = motivo(numero)) return std::string(voce->perche());
    return std::string(tr("il sistema ha risposto con l'errore ", "the system answered with error ")) + std::to_string(numero);
}

Errore Errore::nel_fare(std::string_view cosa, int numero, std::string_view chiamata) {
    const auto* voce = motivo(numero);
    auto messaggio = frase_di_sistema(cosa, motivo_di_sistema(numero), voce ? voce->rimedio : riprova);
    // The C library's own description, read in a thread-safe way on every system.
    std::string dettaglio = std::generic_category().message(numero);
    if (!chiamata.empty()) dettaglio = std::string(chiamata) + ": " + dettaglio;
    return Errore{TipoErrore::Sistema, std::move(messaggio), numero, std::move(dettaglio)};
}

Errore Errore::nel_fare(std::string_view cosa, const std::error_code& codice, std::string_view chiamata) {
    const auto condizione = codice.default_error_condition();
    if (condizione.category() == std::generic_category()) return nel_fare(cosa, condizione.value(), chiamata);
    // A code with no portable number (some of Windows'): its number for the customer, the
    // system's words for the log.
    const auto perche = std::string(tr("il sistema ha risposto con l'errore ", "the system answered with error ")) +
                        std::to_string(codice.value());
    return Errore{TipoErrore::Sistema, frase_di_sistema(cosa, perche, riprova), codice.value(),
                  std::string(chiamata) + ": " + codice.message()};
}

Errore Errore::da_errno(std::string_view chiamata, int numero) {
    return nel_fare(cosa_della_chiamata(chiamata), numero, chiamata);
}

Errore Errore::da_codice(std::string_view chiamata, const std::error_code& codice) {
    return nel_fare(cosa_della_chiamata(chiamata), codice, chiamata);
}

}  // namespace vrk
