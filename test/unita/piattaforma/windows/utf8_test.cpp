// The programs' manifest makes the code page UTF-8: the C runtime's narrow calls take our texts
// as they are, so a file named in UTF-8 is the file the wide calls see.
#include "supporto/supporto.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace vrk {
namespace {

TEST(CodepageWindows, IlRuntimeLeggeINomiInUtf8) {
    EXPECT_EQ(::GetACP(), 65001u);
    prova::CartellaTemporanea cartella;
    const std::string nome = prova::utf8(cartella.percorso()) + "\\Niccol\xC3\xB2.txt";
    std::FILE* f = std::fopen(nome.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    const std::wstring largo = cartella.percorso().wstring() + L"\\Niccol\u00F2.txt";
    EXPECT_NE(::GetFileAttributesW(largo.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(std::remove(nome.c_str()), 0);
    EXPECT_EQ(::GetFileAttributesW(largo.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace vrk
