// Answering the page's requests: decompression plus headers, as the web view asks for them.
#include "guscio/contenuti.hpp"

#include <benchmark/benchmark.h>
#include <brotli/encode.h>

#include <string>
#include <vector>

namespace {

using namespace vrk::guscio;

void BM_PaginaIncorporata(benchmark::State& stato) {
    const auto tabella = tabella_incorporata();
    for (auto _ : stato) benchmark::DoNotOptimize(rispondi(tabella, "/index.html"));
}
BENCHMARK(BM_PaginaIncorporata);

// A page of the shipped page's size (27 KiB of markup) with 20 script digests, whatever the
// front-end folder holds today.
void BM_Pagina27KiB(benchmark::State& stato) {
    std::string pagina = "<!doctype html><html lang=\"it\"><head><meta charset=\"utf-8\"></head><body>";
    for (int i = 0; pagina.size() < 27 * 1024; ++i)
        pagina += "<section class=\"schermata\" id=\"s" + std::to_string(i) +
                  "\"><h2 data-tt=\"titolo\">Passo</h2><p class=\"nota\">Testo della schermata " + std::to_string(i * 7) +
                  "</p><button type=\"button\" class=\"primario\">Avanti</button></section>\n";
    std::string compresso(BrotliEncoderMaxCompressedSize(pagina.size()), '\0');
    std::size_t dimensione = compresso.size();
    BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, pagina.size(),
                          reinterpret_cast<const uint8_t*>(pagina.data()), &dimensione,
                          reinterpret_cast<uint8_t*>(compresso.data()));
    compresso.resize(dimensione);
    const std::vector<FileIncorporato> file{{"/index.html", compresso}};
    const std::vector<std::string_view> impronte(20, "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
    const Tabella tabella{file, impronte};
    for (auto _ : stato) benchmark::DoNotOptimize(rispondi(tabella, "/index.html"));
}
BENCHMARK(BM_Pagina27KiB);

}  // namespace
