// The invisible terminal on Windows: a pseudo-console (CreatePseudoConsole) between two pipes,
// the program started on it in a job of its own, and one reader thread that collects what the
// console draws until the pipe breaks. Closing the pseudo-console ends the console host, which
// breaks the pipe once the last output is drained, so the reader needs no signal of its own.
#include "piattaforma/pseudo.hpp"
#include "piattaforma/windows/avvio.hpp"
#include "piattaforma/windows/sistema.hpp"

#include <fcntl.h>
#include <io.h>
#include <pthread.h>

namespace vrk::pseudo {

namespace {

Fd descrittore(win::Handle h, int modo) {
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h.get()), modo | _O_BINARY);
    if (fd >= 0) h.release();
    return Fd(fd);
}

HANDLE maniglia(const Fd& fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd.get())); }

struct ChiudiConsole {
    void operator()(HPCON console) const noexcept { ::ClosePseudoConsole(console); }
};
using Console = std::unique_ptr<std::remove_pointer_t<HPCON>, ChiudiConsole>;

}  // namespace

SessionePseudo::SessionePseudo(processo::Figlio figlio, Fd terminale)
    : m_figlio(std::move(figlio)), m_pid(m_figlio.pid()), m_terminale(std::move(terminale)) {}

void SessionePseudo::leggi() {
    char blocco[8192];
    const HANDLE uscita = maniglia(m_terminale);
    for (;;) {
        DWORD letti = 0;
        // A broken pipe: the console host has gone, after drawing everything it had.
        if (!::ReadFile(uscita, blocco, sizeof blocco, &letti, nullptr) || letti == 0) break;
        raccogli(std::string_view(blocco, letti));
    }
    segna_lettore_finito();
}

Esito<> SessionePseudo::scrivi(std::string_view byte) {
    std::lock_guard blocco(m_mutex_ingresso);
    if (!m_ingresso_aperto) return errore(TipoErrore::Argomenti, "ingresso chiuso");
    return scrivi_tutto(m_scrittura.get(), byte);
}

void SessionePseudo::chiudi() {
    {
        std::lock_guard blocco(m_mutex_ingresso);
        m_ingresso_aperto = false;
        m_scrittura.chiudi();
    }
    std::lock_guard terminale(m_mutex_terminale);
    if (!m_terminale) return;
    if (m_console) ::ClosePseudoConsole(static_cast<HPCON>(std::exchange(m_console, nullptr)));
    const bool finito = attendi_lettore();
    // A console host that never lets go of the pipe: the reader's pending read is cancelled, so
    // the join below cannot hang.
    if (m_lettore.joinable() && !finito) ::CancelSynchronousIo(::pthread_gethandle(m_lettore.native_handle()));
    if (m_lettore.joinable()) m_lettore.join();
    m_terminale.chiudi();
}

Esito<std::shared_ptr<SessionePseudo>> avvia_pseudo(const processo::DescrizioneComando& descrizione,
                                                    PermettiBatch permetti_batch, Misura misura) {
    PROVA_ASSEGNA(avvio, processo::interno::prepara(descrizione));
    if (permetti_batch == PermettiBatch::No && avvio.batch)
        return errore(TipoErrore::Avvio, std::string(testo_batch_rifiutato));

    // Two pipes: what we type reaches the console's input, what it draws comes out of the other.
    HANDLE ingresso_console = nullptr, ingresso_nostro = nullptr;
    HANDLE uscita_nostra = nullptr, uscita_console = nullptr;
    if (!::CreatePipe(&ingresso_console, &ingresso_nostro, nullptr, 0))
        return interno::console_non_creata(static_cast<int>(::GetLastError()));
    win::Handle ic(ingresso_console), in(ingresso_nostro);
    if (!::CreatePipe(&uscita_nostra, &uscita_console, nullptr, 0))
        return interno::console_non_creata(static_cast<int>(::GetLastError()));
    win::Handle un(uscita_nostra), uc(uscita_console);

    HPCON grezza = nullptr;
    const COORD dimensioni{static_cast<SHORT>(misura.colonne), static_cast<SHORT>(misura.righe)};
    if (const HRESULT esito = ::CreatePseudoConsole(dimensioni, ic.get(), uc.get(), 0, &grezza); FAILED(esito))
        return interno::console_non_creata(static_cast<int>(esito));
    Console console(grezza);
    // The console host holds its own copies of its ends.
    ic.reset();
    uc.reset();

    // The child gets the pseudo-console and inherits no handle of ours. Without standard handles
    // of its own it would be handed the application's, and a redirected output of ours would get
    // what it writes while the console got nothing: none is given, so it talks to the console only.
    processo::interno::ListaAttributi attributo;
    PROVA(attributo.prepara(PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console.get(), sizeof(HPCON)));
    STARTUPINFOEXW informazioni{};
    informazioni.StartupInfo.cb = sizeof informazioni;
    informazioni.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    informazioni.StartupInfo.hStdInput = INVALID_HANDLE_VALUE;
    informazioni.StartupInfo.hStdOutput = INVALID_HANDLE_VALUE;
    informazioni.StartupInfo.hStdError = INVALID_HANDLE_VALUE;
    informazioni.lpAttributeList = attributo.get();
    PROVA_ASSEGNA(pid, processo::interno::genera(avvio, informazioni, 0, false));

    std::shared_ptr<SessionePseudo> sessione(
        new SessionePseudo(processo::Figlio::adotta(pid), descrittore(std::move(un), _O_RDONLY)));
    sessione->m_scrittura = descrittore(std::move(in), _O_WRONLY);
    sessione->m_console = console.release();
    sessione->m_lettore = std::thread([s = sessione.get()] { s->leggi(); });
    return sessione;
}

}  // namespace vrk::pseudo
