// The shared start of a child on Windows, for the backends of this folder only: the runner's
// children and the pseudo-console's both go through it.
#pragma once

#include "piattaforma/processo.hpp"
#include "piattaforma/windows/sistema.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vrk::processo::interno {

struct Avvio {
    std::string programma;     // absolute; cmd.exe for a batch file
    std::wstring riga;         // the whole command line
    std::wstring ambiente;     // the environment block
    std::optional<std::wstring> cartella;
    bool batch = false;        // the description's program is a batch file, run through cmd.exe
};

// Resolves the program and builds the command line and the environment; fails with Avvio, or
// with Argomenti for a batch file whose arguments cmd.exe would read as commands.
Esito<Avvio> prepara(const DescrizioneComando& descrizione);

// One attribute for a child's start (the handles it inherits, or its pseudo-console).
class ListaAttributi {
public:
    Esito<> prepara(DWORD_PTR attributo, void* valore, std::size_t misura);
    ~ListaAttributi();
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return m_lista; }

private:
    std::vector<std::byte> m_memoria;
    LPPROC_THREAD_ATTRIBUTE_LIST m_lista = nullptr;
    bool m_pronta = false;
};

// Starts the child suspended with the caller's start-up information (its handles or its
// pseudo-console), puts it in a job of its own before it runs and resumes it. The process and
// the job are kept for `Figlio::adotta`, so that ending the adopted child ends its whole tree.
Esito<pid_t> genera(Avvio& avvio, STARTUPINFOEXW& informazioni, DWORD flag, bool eredita_maniglie);

}  // namespace vrk::processo::interno
