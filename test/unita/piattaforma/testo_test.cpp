#include "piattaforma/testo.hpp"
#include "piattaforma/unicode.hpp"

#include <gtest/gtest.h>

namespace vrk {
namespace {

TEST(Testo, TagliaSpaziUnicode) {
    EXPECT_EQ(testo::taglia("  \t ciao \n"), "ciao");
    EXPECT_EQ(testo::taglia("\xC2\xA0x\xE3\x80\x80"), "x");  // U+00A0 and U+3000
    EXPECT_EQ(testo::taglia(" \xE2\x80\x8B "), "\xE2\x80\x8B");  // U+200B is not white space
    EXPECT_EQ(testo::taglia("   "), "");
    // Trailing bytes that are not whole characters stay; a space after them goes.
    EXPECT_EQ(testo::taglia("x\xC2\x85"), "x");  // U+0085
    EXPECT_EQ(testo::taglia("x\x80 "), "x\x80");
    EXPECT_EQ(testo::taglia("x\xE3\x80 "), "x\xE3\x80");
    EXPECT_EQ(testo::taglia("x\xE2\xE3\x80\x80"), "x\xE2");
    EXPECT_EQ(testo::taglia("\x80\x80\x80\x80\xA0"), "\x80\x80\x80\x80\xA0");
}

TEST(Testo, Utf8SostituzioneECaratteri) {
    struct Caso {
        std::string_view ingresso, uscita;
    };
    const Caso casi[] = {
        {"abc", "abc"},
        {"perch\xC3\xA9", "perch\xC3\xA9"},
        {"a\xFFz", "a\xEF\xBF\xBDz"},
        {"\xE2\x82", "\xEF\xBF\xBD"},              // truncated sequence: one replacement
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate is invalid
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong form
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.ingresso);
        EXPECT_EQ(testo::utf8_sostituisci(caso.ingresso), caso.uscita);
    }
    EXPECT_EQ(testo::conta_caratteri("Societ\xC3\xA0"), 7u);
    EXPECT_EQ(testo::primi_caratteri("\xC3\xA0\xC3\xA8", 1), "\xC3\xA0");
}

TEST(Testo, Righe) {
    const auto r = testo::righe("uno\r\ndue\n\ntre\n");
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0], "uno");
    EXPECT_EQ(r[2], "");
    EXPECT_EQ(r[3], "tre");
    EXPECT_TRUE(testo::righe("").empty());
}

TEST(Unicode, Minuscolo) {
    EXPECT_EQ(unicode::minuscolo("C:\\Users\\MARIO\\\xC3\x80"), "c:\\users\\mario\\\xC3\xA0");
    EXPECT_EQ(unicode::minuscolo("\xCE\xA3"), "\xCF\x83");  // Greek capital sigma
    EXPECT_EQ(unicode::minuscolo("a\xFF"), "a\xFF");
}

}  // namespace
}  // namespace vrk
