// The programs' manifest makes the code page UTF-8: the C runtime's narrow calls take our texts
// as they are, so a file named in UTF-8 is the file the wide calls see. It also declares the
// programs long path aware, which only a Windows with long paths allowed acts on.
#include "supporto/supporto.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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

TEST(CodepageWindows, IlManifestoDichiaraIPercorsiLunghi) {
    const HRSRC risorsa = ::FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    ASSERT_NE(risorsa, nullptr);
    const HGLOBAL dati = ::LoadResource(nullptr, risorsa);
    ASSERT_NE(dati, nullptr);
    const std::string testo(static_cast<const char*>(::LockResource(dati)), ::SizeofResource(nullptr, risorsa));
    EXPECT_NE(testo.find("<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8<"),
              std::string::npos);
    EXPECT_NE(testo.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true<"),
              std::string::npos);
}

}  // namespace
}  // namespace vrk
