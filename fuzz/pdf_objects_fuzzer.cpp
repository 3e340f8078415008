// Lexer and object parser: every object of the input in turn, then the input
// read as an indirect object.

#include "pdf/pdf_exception.h"
#include "pdf/pdf_object_parser.h"

#include <cstddef>
#include <cstdint>

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    PdfLexer lexer(bytes);
    PdfObjectParser parser(lexer, [](const PdfReference &r) -> std::optional<qint64> {
        return r.objectNumber() % 97;
    });
    try {
        for (int i = 0; i < 10000; ++i) {
            const qsizetype before = lexer.position();
            const PdfObjectPtr object = parser.parseNextObject();
            object->toString();
            object->hash();
            // Stray closers may consume nothing but a byte; a parse never moves back.
            if (lexer.position() < before)
                __builtin_trap();
        }
    } catch (const PdfException &) {
    }
    try {
        parser.parseIndirectObjectAt(0).toString();
    } catch (const PdfException &) {
    }
    return 0;
}
