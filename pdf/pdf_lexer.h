#pragma once

#include "pdf/pdf_byte_cursor.h"

#include <QByteArray>
#include <QString>

namespace quorvane {

enum class TokenType {
    integer,
    real,
    name,
    string,
    arrayOpen,
    arrayClose,
    dictOpen,
    dictClose,
    keyword,
    eof
};

QString toString(TokenType type);

struct PdfToken
{
    TokenType type = TokenType::eof;
    qint64 intValue = 0;
    double realValue = 0;
    QByteArray text;  // name and keyword tokens, one character per byte
    QByteArray bytes; // string tokens
    bool isKeyword(const char *word) const { return type == TokenType::keyword && text == word; }
    QString toString() const;
};

bool isPdfWhitespace(int c);
bool isPdfDelimiter(int c);

// Turns a byte buffer into tokens. Never fails: stray bytes are skipped and open
// strings end at the end of the buffer.
class PdfLexer
{
public:
    explicit PdfLexer(QByteArray data, qsizetype position = 0)
        : m_cursor(std::move(data), position)
    {
    }
    const QByteArray &data() const { return m_cursor.data(); }
    qsizetype position() const { return m_cursor.position(); }
    void setPosition(qsizetype position) { m_cursor.setPosition(position); }

    PdfToken nextToken();
    PdfToken peekToken();
    void skipWhitespaceAndComments();

private:
    PdfToken readNumber();
    PdfToken readName();
    PdfToken readLiteralString();
    PdfToken readHexString();

    PdfByteCursor m_cursor;
};

} // namespace quorvane
