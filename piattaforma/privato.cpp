// The writers' temporaries, named alike on every system so that each can tell a dead writer's.
#include "piattaforma/privato.hpp"

#include <charconv>

namespace vrk::privato::interno {

std::string nome_temporaneo(std::string_view nome, std::uint64_t pid) {
    std::string testo = ".";
    testo += nome;
    testo += '.';
    testo += std::to_string(pid);
    testo += ".tmp";
    return testo;
}

std::uint64_t pid_del_temporaneo(std::string_view voce, std::string_view nome) {
    if (!voce.starts_with('.') || !voce.ends_with(".tmp")) return 0;
    voce.remove_prefix(1);
    voce.remove_suffix(4);
    if (!voce.starts_with(nome) || voce.size() < nome.size() + 2 || voce[nome.size()] != '.') return 0;
    voce.remove_prefix(nome.size() + 1);
    std::uint64_t pid = 0;
    const auto [fine, errore] = std::from_chars(voce.data(), voce.data() + voce.size(), pid);
    if (errore != std::errc() || fine != voce.data() + voce.size()) return 0;
    return pid;
}

}  // namespace vrk::privato::interno
