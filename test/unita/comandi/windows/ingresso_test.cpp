// The headless runner's standard input on Windows: a wait that ends when nothing comes, what a
// pipe holds, and the end of a pipe whose writer closed.
#include "app/comandi/ingresso.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>

#include <array>
#include <string_view>

namespace vrk::comandi {
namespace {

TEST(IngressoWindows, UnTuboDaLeggereFinoAllaFine) {
    std::array<int, 2> tubo{};
    ASSERT_EQ(::_pipe(tubo.data(), 4096, _O_BINARY), 0);
    std::array<char, 64> buffer{};

    EXPECT_EQ(leggi_con_attesa(tubo[0], buffer, std::chrono::milliseconds(20)).stato, Lettura::Niente);

    constexpr std::string_view riga = "{\"comando\":\"chat_ferma\"}\n";
    ASSERT_EQ(::_write(tubo[1], riga.data(), static_cast<unsigned>(riga.size())),
              static_cast<int>(riga.size()));
    const auto letto = leggi_con_attesa(tubo[0], buffer, std::chrono::milliseconds(1000));
    ASSERT_EQ(letto.stato, Lettura::Letti);
    EXPECT_EQ(std::string_view(buffer.data(), letto.quanti), riga);

    ::_close(tubo[1]);
    EXPECT_EQ(leggi_con_attesa(tubo[0], buffer, std::chrono::milliseconds(1000)).stato, Lettura::Fine);
    ::_close(tubo[0]);
}

} // namespace
} // namespace vrk::comandi
