#include "app/comune/luogo.hpp"

#include "app/comune/cartella.hpp"
#include "piattaforma/ambiente.hpp"
#include "piattaforma/percorsi.hpp"

namespace vrk::comune {

Esito<Luogo> luogo(std::string_view cartella) {
    auto home = percorsi::cartella_home();
    PROVA_ASSEGNA(accettata, valida_cartella(cartella, home, e_a_secco()));
    return Luogo{std::move(accettata), std::move(home)};
}

}  // namespace vrk::comune
