// What the system asks of the disk beyond reading and writing whole private files: what an entry
// is without following a link, opening a file so that a link or a FIFO put in its place cannot
// redirect or stall the open, and the few descriptor calls the modules need. The Linux answers
// are in posix/disco.cpp, the Windows ones (where a link is a reparse point that names another
// place, and a descriptor is the C runtime's) in windows/disco.cpp.
//
// Errors carry an errno value in `codice` on both systems (ENOENT for a missing entry, EEXIST for
// one that is there already, ELOOP for a link that was refused), so callers test one set of codes.
#pragma once

#include "piattaforma/esito.hpp"
#include "piattaforma/fd.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vrk::disco {

enum class Tipo { File, Cartella, Collegamento, Altro };

struct Stato {
    Tipo tipo = Tipo::Altro;
    std::uint64_t dimensione = 0;
    std::int64_t modifica_ns = 0;  // last change of the content, nanoseconds since 1970 (UTC)
    std::int64_t accesso_ns = 0;
    unsigned permessi = 0;  // the mode's 07777 bits; 0 on Windows
};

// The entry itself: a link (on Windows a symbolic link, a junction or a mount point; a cloud
// placeholder or a deduplicated file is the file or folder it holds) is reported as Collegamento.
std::optional<Stato> stato_voce(const std::string& percorso);
// What the path reaches, links followed.
std::optional<Stato> stato(const std::string& percorso);
// What an open descriptor is.
std::optional<Stato> stato_aperto(int fd);

// Anything at the path, a dangling link included.
inline bool esiste_voce(const std::string& percorso) { return stato_voce(percorso).has_value(); }
// A regular file that is not a link.
inline bool e_file_vero(const std::string& percorso) {
    const auto s = stato_voce(percorso);
    return s && s->tipo == Tipo::File;
}
// A folder that is not a link.
inline bool e_cartella_vera(const std::string& percorso) {
    const auto s = stato_voce(percorso);
    return s && s->tipo == Tipo::Cartella;
}

enum class Collegamenti { Segui, Rifiuta };

// Opens for reading without waiting on what is there: a FIFO or a device in a file's place does
// not block the open. Callers judge what was opened with `stato_aperto` before reading it.
Esito<Fd> apri_lettura(const std::string& percorso, Collegamenti collegamenti = Collegamenti::Segui);
// Opens for appending, creating the file with `permessi` (private on Windows); a link at the
// last component is refused.
Esito<Fd> apri_aggiunta(const std::string& percorso, unsigned permessi);
// Creates a new file with `permessi`; anything already there, a link included, is EEXIST.
Esito<Fd> crea_nuovo(const std::string& percorso, unsigned permessi);
// Creates the file or empties the one there; a link at the last component is refused.
Esito<Fd> crea_o_svuota(const std::string& percorso, unsigned permessi);

// The content reaches the disk before this returns.
Esito<> sincronizza(int fd);
// The mode of an open file; Windows has no mode bits, so nothing is changed there.
Esito<> imposta_permessi(int fd, unsigned permessi);
// Gives an open file the access and change times of `da`.
Esito<> copia_tempi(int fd, const Stato& da);
// Up to `dati.size()` bytes from `posizione`, without moving the descriptor's offset on POSIX;
// fewer only at the end of the file.
Esito<std::size_t> leggi_da(int fd, std::span<char> dati, std::uint64_t posizione);
// A second name for the same file (the source's link followed); fails across volumes.
Esito<> collega_fisso(const std::string& sorgente, const std::string& destinazione);

// The absolute path with every link resolved; nothing when it does not exist.
std::optional<std::string> percorso_reale(const std::string& percorso);
// The running program's own file.
std::optional<std::string> programma_attuale();

// Writes all of `dati` to a child's input pipe, waiting while the pipe is full but never past
// `scadenza` (TempoScaduto then), so that a child that stops reading cannot hang the writer. On
// POSIX the descriptor is left in non-blocking mode.
Esito<> scrivi_entro(int fd, std::string_view dati, std::chrono::steady_clock::time_point scadenza);

}  // namespace vrk::disco
