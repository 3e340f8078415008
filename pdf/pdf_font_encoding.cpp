// A Type 1 program begins with clear-text PostScript that defines its Encoding,
// either by name (StandardEncoding) or as an array filled by "dup code /name
// put"; only that part is read, never the encrypted one after eexec. A CFF
// program keeps its encoding as a table of codes for its glyphs.

#include "pdf/pdf_font_encoding.h"

#include "pdf/pdf_cff_font.h"
#include "pdf/pdf_exception.h"
#include "pdf/pdf_font.h"
#include "pdf/pdf_object.h"
#include "pdf/pdf_xref.h"

#include <cctype>
#include <cstring>

namespace quorvane {

namespace {

// PostScript tokens of the clear text: names keep their slash; strings,
// procedures and comments are skipped over as single characters would be.
class PostScriptTokens
{
public:
    PostScriptTokens(const QByteArray &bytes, qsizetype from, qsizetype end)
        : m_bytes(bytes.constData())
        , m_at(from)
        , m_end(end)
    {
    }

    QByteArray next()
    {
        while (m_at < m_end) {
            const char c = m_bytes[m_at];
            if (c == '%') {
                while (m_at < m_end && m_bytes[m_at] != '\n' && m_bytes[m_at] != '\r')
                    ++m_at;
            } else if (std::isspace(static_cast<unsigned char>(c)) || c == '\0') {
                ++m_at;
            } else {
                break;
            }
        }
        if (m_at >= m_end)
            return {};
        const qsizetype start = m_at++;
        if (isDelimiter(m_bytes[start]) && m_bytes[start] != '/')
            return QByteArray(m_bytes + start, 1);
        while (m_at < m_end && !isDelimiter(m_bytes[m_at]) &&
               !std::isspace(static_cast<unsigned char>(m_bytes[m_at])) && m_bytes[m_at] != '\0')
            ++m_at;
        return QByteArray(m_bytes + start, m_at - start);
    }

private:
    static bool isDelimiter(char c) { return c != '\0' && std::strchr("()<>[]{}/%", c); }

    const char *m_bytes;
    qsizetype m_at;
    qsizetype m_end;
};

} // namespace

std::optional<PdfEncoding> type1BuiltInEncoding(const QByteArray &program)
{
    // The clear text ends where "currentfile eexec" starts the encrypted part.
    const qsizetype eexec = program.indexOf("eexec");
    const qsizetype end = eexec >= 0 ? eexec : program.size();
    // Some producers keep the segment header of a PFB file.
    const qsizetype start = program.startsWith("\x80\x01") ? 6 : 0;
    for (qsizetype at = program.indexOf("/Encoding", start); at >= 0 && at < end;
         at = program.indexOf("/Encoding", at + 9)) {
        PostScriptTokens tokens(program, at + 9, end);
        const QByteArray first = tokens.next();
        if (first == "StandardEncoding")
            return std::nullopt;
        bool ok = false;
        first.toInt(&ok);
        if (!ok || tokens.next() != "array")
            continue;
        PdfEncoding encoding;
        bool any = false;
        // The array ends with its definition: "readonly def" or "def".
        for (QByteArray token = tokens.next();
             !token.isEmpty() && token != "def" && token != "readonly" && token != "eexec";
             token = tokens.next()) {
            if (token != "dup")
                continue;
            const int code = tokens.next().toInt(&ok);
            if (!ok)
                continue;
            const QByteArray name = tokens.next();
            if (!name.startsWith('/') || tokens.next() != "put")
                continue;
            if (code >= 0 && code <= 255 && name.size() > 1) {
                encoding.names[size_t(code)] = name.mid(1);
                any = true;
            }
        }
        return any ? std::optional<PdfEncoding>(encoding) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<PdfEncoding> cffBuiltInEncoding(const CffFont &font)
{
    const QVector<int> &glyphs = font.encoding();
    if (glyphs.isEmpty())
        return std::nullopt;
    PdfEncoding encoding;
    for (int code = 0; code < 256 && code < glyphs.size(); ++code) {
        if (glyphs[code] > 0)
            encoding.names[size_t(code)] = font.glyphName(glyphs[code]);
    }
    return encoding;
}

std::optional<PdfEncoding> builtInFontEncoding(const PdfDictionary &fontDescriptor, PdfXref &xref,
                                               const PdfEmbeddedProgram &program)
{
    if (program.cff)
        return cffBuiltInEncoding(*program.cff);
    if (program)
        return std::nullopt;
    const PdfObjectPtr file = xref.resolve(fontDescriptor.get("FontFile"));
    const PdfStream *stream = file->asStream();
    if (!stream)
        return std::nullopt;
    try {
        return type1BuiltInEncoding(xref.decode(*stream).data);
    } catch (const PdfException &) {
        return std::nullopt;
    }
}

} // namespace quorvane
