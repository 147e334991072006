#include "unita/processi/aiuti.hpp"

#include <signal.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace vrk::prova {

std::vector<pid_t> vivi_nel_gruppo(pid_t gruppo) {
    std::vector<pid_t> vivi;
    std::error_code ignorato;
    for (const auto& voce : std::filesystem::directory_iterator("/proc", ignorato)) {
        const auto nome = voce.path().filename().string();
        if (nome.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream file(voce.path() / "stat");
        std::string riga;
        if (!std::getline(file, riga)) continue;
        // The command name sits in parentheses and may hold blanks; the fields follow its end.
        const auto chiusa = riga.rfind(')');
        if (chiusa == std::string::npos) continue;
        std::istringstream campi(riga.substr(chiusa + 2));
        char stato = 0;
        pid_t genitore = 0, pgrp = 0;
        campi >> stato >> genitore >> pgrp;
        if (pgrp == gruppo && stato != 'Z' && stato != 'X') vivi.push_back(std::stoi(nome));
    }
    return vivi;
}

pid_t gruppo_da_file(const std::filesystem::path& file, std::chrono::milliseconds attesa) {
    const auto limite = std::chrono::steady_clock::now() + attesa;
    for (;;) {
        std::ifstream in(file);
        pid_t pid = 0, pgid = 0;
        if (in >> pid >> pgid) return pgid;
        if (std::chrono::steady_clock::now() > limite) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool gruppo_finito_entro(pid_t gruppo, std::chrono::milliseconds massimo) {
    const auto limite = std::chrono::steady_clock::now() + massimo;
    while (!vivi_nel_gruppo(gruppo).empty()) {
        if (std::chrono::steady_clock::now() > limite) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void uccidi_gruppo(pid_t gruppo) {
    if (gruppo > 1) ::kill(-gruppo, SIGKILL);
}

std::filesystem::path metti_finto(const std::filesystem::path& cartella, std::string_view script,
                                  std::string_view nome) {
    const auto origine = std::filesystem::path(VRK_CARTELLA_FINTI) / script;
    const auto destinazione = cartella / nome;
    std::filesystem::create_directories(cartella);
    std::filesystem::copy_file(origine, destinazione, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(destinazione, std::filesystem::perms::owner_all);
    return destinazione;
}

}  // namespace vrk::prova
