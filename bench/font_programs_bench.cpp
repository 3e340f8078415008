// Outlining every glyph of a TrueType face (LiberationSans-Regular) and of an
// OpenType-CFF face (URW NimbusSans-Regular) against FreeType loading the same
// glyphs unhinted in font units, the reference that the goal is set against.
// FreeType is linked into this benchmark only.

#include "pdf/pdf_cff_font.h"
#include "pdf/pdf_truetype_font.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

using namespace quorvane;

namespace {

const char kTrueType[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char kCff[] = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

QByteArray readFont(const char *path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void BM_OurTrueTypeOutlines(benchmark::State &state)
{
    const QByteArray bytes = readFont(kTrueType);
    const TrueTypeFont font = parseTrueTypeFont(bytes);
    for (auto _ : state) {
        for (int g = 0; g < font.glyphCount(); ++g)
            benchmark::DoNotOptimize(font.glyphOutline(g));
    }
    state.counters["glyphs"] = font.glyphCount();
}

void BM_OurCffOutlines(benchmark::State &state)
{
    const QByteArray bytes = readFont(kCff);
    const CffFont font = parseCffFont(bytes, *findCffTableRange(bytes));
    for (auto _ : state) {
        for (int g = 0; g < font.glyphCount(); ++g)
            benchmark::DoNotOptimize(font.glyphOutline(g));
    }
    state.counters["glyphs"] = font.glyphCount();
}

// FreeType's load of each glyph, with the outline walked once so that both
// sides end with the segments in hand.
void freeTypeOutlines(benchmark::State &state, const char *path)
{
    const QByteArray bytes = readFont(path);
    FT_Library library;
    FT_Face face;
    FT_Init_FreeType(&library);
    FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte *>(bytes.constData()),
                       FT_Long(bytes.size()), 0, &face);
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector *, void *user) { return ++*static_cast<int *>(user), 0; };
    funcs.line_to = funcs.move_to;
    funcs.conic_to = [](const FT_Vector *, const FT_Vector *, void *user) {
        return ++*static_cast<int *>(user), 0;
    };
    funcs.cubic_to = [](const FT_Vector *, const FT_Vector *, const FT_Vector *, void *user) {
        return ++*static_cast<int *>(user), 0;
    };
    for (auto _ : state) {
        int segments = 0;
        for (FT_Long g = 0; g < face->num_glyphs; ++g) {
            FT_Load_Glyph(face, FT_UInt(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
            FT_Outline_Decompose(&face->glyph->outline, &funcs, &segments);
        }
        benchmark::DoNotOptimize(segments);
    }
    state.counters["glyphs"] = double(face->num_glyphs);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

void BM_FreeTypeTrueTypeOutlines(benchmark::State &state)
{
    freeTypeOutlines(state, kTrueType);
}

void BM_FreeTypeCffOutlines(benchmark::State &state)
{
    freeTypeOutlines(state, kCff);
}

} // namespace

BENCHMARK(BM_OurTrueTypeOutlines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeTypeTrueTypeOutlines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurCffOutlines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeTypeCffOutlines)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
