/*
 * Copies the text in one pass, replacing each well-formed escape by its character and recording
 * source positions in step with the output. Text without any escape start is returned as it is,
 * with a one-to-one position list.
 */
#include "java_unicode_escapes.h"

namespace quorvane {

namespace {

int hexValue(char16_t d)
{
    if (d >= u'0' && d <= u'9')
        return d - u'0';
    // Setting this bit turns A to F into a to f, so one range test covers both cases.
    const char16_t lower = d | 0x20;
    return lower >= u'a' && lower <= u'f' ? lower - u'a' + 10 : -1;
}

} // namespace

QString translateJavaUnicodeEscapes(const QString &text, std::vector<int> *writtenAt)
{
    const int n = int(text.size());
    if (writtenAt)
        writtenAt->clear();
    if (!text.contains(QLatin1String("\\u"))) {
        if (writtenAt) {
            writtenAt->resize(size_t(n) + 1);
            for (int i = 0; i <= n; ++i)
                (*writtenAt)[size_t(i)] = i;
        }
        return text;
    }
    QString out;
    out.reserve(n);
    if (writtenAt)
        writtenAt->reserve(size_t(n) + 1);
    int backslashes = 0;
    for (int i = 0; i < n;) {
        const char16_t c = text[i].unicode();
        if (c == u'\\' && backslashes % 2 == 0) {
            int j = i + 1;
            while (j < n && text[j] == QLatin1Char('u'))
                ++j;
            bool ok = j > i + 1 && j + 4 <= n;
            int value = 0;
            for (int k = j; ok && k < j + 4; ++k) {
                const int d = hexValue(text[k].unicode());
                ok = d >= 0;
                value = value * 16 + d;
            }
            if (ok) {
                out.append(QChar(value == u'\n' ? u'\r' : char16_t(value)));
                if (writtenAt)
                    writtenAt->push_back(i);
                i = j + 4;
                backslashes = 0;
                continue;
            }
        }
        // Counts the backslashes directly before the next character. After two backslashes and
        // u0041, the second backslash saw a count of 1, so it was copied and nothing was
        // translated. Malformed escapes also arrive here and are copied character by character.
        backslashes = c == u'\\' ? backslashes + 1 : 0;
        out.append(QChar(c));
        if (writtenAt)
            writtenAt->push_back(i++);
        else
            ++i;
    }
    if (writtenAt)
        writtenAt->push_back(n);
    return out;
}

} // namespace quorvane
