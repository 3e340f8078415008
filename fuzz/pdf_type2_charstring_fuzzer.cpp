// One Type 2 charstring with subroutines: the input is split at each 0x0E 0x0E
// pair; the first part is the charstring, the others are global and local
// subroutines in turn.

#include "pdf/pdf_exception.h"
#include "pdf/pdf_type2_charstring.h"

#include <cstddef>
#include <cstdint>

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QList<QByteArray> parts;
    qsizetype from = 0;
    for (qsizetype at; (at = bytes.indexOf("\x0e\x0e", from)) >= 0; from = at + 2)
        parts.append(bytes.mid(from, at - from));
    parts.append(bytes.mid(from));
    QList<QByteArray> global, local;
    for (qsizetype i = 1; i < parts.size(); ++i)
        (i % 2 ? global : local).append(parts[i]);
    try {
        Type2CharStringInterpreter::outline(parts[0], global, local, 10, 20);
    } catch (const PdfDataError &) {
    }
    return 0;
}
