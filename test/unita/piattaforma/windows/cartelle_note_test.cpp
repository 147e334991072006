// The known folders as the system answers them: absolute, in the path rules' normal form, and
// each its own folder.
#include "piattaforma/percorsi.hpp"
#include "piattaforma/windows/cartelle_note.hpp"

#include <gtest/gtest.h>

#include <set>

namespace vrk {
namespace {

using win::CartellaNota;

TEST(CartelleNote, AssoluteNormaliEDistinte) {
    std::set<std::string> viste;
    std::optional<std::string> profilo;
    for (const auto cartella : {CartellaNota::Profilo, CartellaNota::DatiRoaming, CartellaNota::DatiLocali,
                                CartellaNota::Scrivania}) {
        SCOPED_TRACE(static_cast<int>(cartella));
        const auto percorso = win::cartella_nota(cartella);
        ASSERT_TRUE(percorso);
        EXPECT_TRUE(percorsi::windows::e_assoluto(*percorso)) << *percorso;
        EXPECT_EQ(*percorso, percorsi::windows::normalizza_percorso(*percorso));
        EXPECT_FALSE(percorso->starts_with("\\\\?\\"));
        EXPECT_TRUE(viste.insert(percorsi::windows::chiave_percorso(*percorso)).second) << *percorso;
        if (cartella == CartellaNota::Profilo) profilo = percorso;
        // Unless an administrator redirected them, the data folders and the desktop are the
        // profile's own: a different answer here would be the wrong user's folder.
        else
            EXPECT_TRUE(percorsi::windows::dentro_cartella(*percorso, *profilo)) << *percorso;
    }
}

} // namespace
} // namespace vrk
