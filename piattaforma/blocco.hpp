// A lock on a file that every process of the user sees: two processes (the window and the
// headless runner, say) that change the same file one after the other never lose a change.
#pragma once

#include "piattaforma/esito.hpp"

#include <chrono>
#include <memory>
#include <string>

namespace vrk {

class BloccoFile {
public:
    // Takes the exclusive lock on `percorso` (created private when missing, never through a link),
    // waiting at most `limite`; a wait past it is a TempoScaduto error. Released when the object
    // goes out of scope, or by the system when the process ends however it ends.
    static Esito<BloccoFile> prendi(const std::string& percorso, std::chrono::milliseconds limite);

    BloccoFile(BloccoFile&&) noexcept;
    BloccoFile& operator=(BloccoFile&&) noexcept;
    ~BloccoFile();

private:
    struct Nativo;  // the open lock file, one per platform
    explicit BloccoFile(std::unique_ptr<Nativo> nativo);
    std::unique_ptr<Nativo> m_nativo;
};

}  // namespace vrk
