// What the child-process tests share: the fake child, process-group checks, small clocks.
#pragma once

#include "piattaforma/processo.hpp"
#include "supporto/supporto.hpp"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace vrk::prova {

inline std::string finto_figlio() { return std::string(VRK_CARTELLA_FINTI_BUILD) + "/figlio"; }

inline processo::DescrizioneComando comando_figlio(std::initializer_list<std::string> passi) {
    return {.programma = finto_figlio(), .argomenti = passi};
}

// Processes of the group that are alive (zombies waiting for a reaper do not count).
std::vector<pid_t> vivi_nel_gruppo(pid_t gruppo);
// The group named by a "pid pgid" file that the fake child wrote, once it is there (0 when it is
// still missing after `attesa`).
pid_t gruppo_da_file(const std::filesystem::path& file,
                     std::chrono::milliseconds attesa = std::chrono::milliseconds(2000));
// Waits until nothing of the group is alive, at most `massimo`; true when that happened.
bool gruppo_finito_entro(pid_t gruppo, std::chrono::milliseconds massimo);
// Kills what a test left on purpose.
void uccidi_gruppo(pid_t gruppo);

// Copies a script fake under `nome` into `cartella`, executable.
std::filesystem::path metti_finto(const std::filesystem::path& cartella, std::string_view script,
                                  std::string_view nome);

class Cronometro {
public:
    double secondi() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_inizio).count();
    }

private:
    std::chrono::steady_clock::time_point m_inizio = std::chrono::steady_clock::now();
};

}  // namespace vrk::prova
