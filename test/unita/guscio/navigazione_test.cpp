#include "guscio/navigazione.hpp"

#include <gtest/gtest.h>

namespace vrk::guscio {
namespace {

TEST(Navigazione, SoloLOrigineDellApplicazioneCarica) {
    struct Caso {
        std::string_view indirizzo;
        bool dal_cliente;
        Navigazione attesa;
    };
    const Caso casi[] = {
        {"app://localhost/index.html", false, Navigazione::Carica},
        {"app://localhost", false, Navigazione::Carica},
        {"app://localhost/?x=1", false, Navigazione::Carica},
        {"app://localhost#sezione", false, Navigazione::Carica},
        {"app://localhost.altro.it/", true, Navigazione::Rifiuta},  // a longer host is another origin
        {"app://localhost:8080/", true, Navigazione::Rifiuta},
        {"app://altro/", true, Navigazione::Rifiuta},
        {"https://esempio.it/guida", true, Navigazione::ApriFuori},
        {"http://esempio.it", true, Navigazione::ApriFuori},
        {"mailto:anna@esempio.it", true, Navigazione::ApriFuori},
        {"tel:+390212345", true, Navigazione::ApriFuori},
        {"https://esempio.it/guida", false, Navigazione::Rifiuta},  // a script or a redirect opens nothing
        {"file:///etc/passwd", true, Navigazione::Rifiuta},
        {"javascript:alert(1)", true, Navigazione::Rifiuta},
        {"about:blank", true, Navigazione::Rifiuta},
        {"data:text/html,<p>x</p>", true, Navigazione::Rifiuta},
        {"HTTPS://esempio.it", true, Navigazione::Rifiuta},  // the web view writes schemes in lower case
        {"https://", true, Navigazione::Rifiuta},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.indirizzo);
        EXPECT_EQ(decidi_navigazione(caso.indirizzo, caso.dal_cliente), caso.attesa);
    }
}

}  // namespace
}  // namespace vrk::guscio
