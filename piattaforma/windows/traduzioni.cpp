// Windows has no gettext: its dialogs follow the system's own language.
#include "piattaforma/lingua.hpp"

namespace vrk {

void prepara_traduzioni_di_sistema() {}
void allinea_traduzioni_di_sistema() {}
bool traduzioni_di_sistema_cambiate() { return false; }
std::optional<std::string> language_del_cliente() { return std::nullopt; }

}  // namespace vrk
