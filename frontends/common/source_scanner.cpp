/*
 * Turns source text into tokens in a single forward pass, driven by a table of character classes
 * built from the language's syntax. run() looks up the class of the character at m_pos and hands
 * over to one scan or skip method, which moves m_pos past what it read and keeps m_line in step
 * with the line feeds it crosses. Token texts go through an interning table, so repeated texts
 * share one string, and operators have a second cache by index. A subclass steers the pass through
 * scanSpecial, lineBreak, lineBreakEndsStatement and finish.
 */
#include "source_scanner.h"

#include "engine/usir_node.h"
#include "frontends/common/front_end_error.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace quorvane {

namespace {

bool inSet(const char *set, char16_t c)
{
    // strchr also finds the terminating 0, so without the first test the 0 that at() gives past
    // the end would count as a member. The second keeps the cast to char from folding a wider
    // character onto an ASCII one.
    return c != 0 && c < 128 && std::strchr(set, char(c)) != nullptr;
}

// Token texts are short: they are hashed and compared four units at a time. A text of
// four units or more is read as its whole words of four and then its last four units
// (overlapping the word before when the length is not a multiple of four), a shorter
// one as a single word.
uint64_t wordAt(const char16_t *p)
{
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

uint64_t shortWord(const char16_t *p, int length)
{
    // Unused units stay 0, so "ab" is 'a' plus 'b' shifted by 16. Padding alone does not record
    // the length: callers compare or mix that in separately.
    uint64_t word = 0;
    switch (length) {
    case 3:
        word |= uint64_t(p[2]) << 32;
        [[fallthrough]];
    case 2:
        word |= uint64_t(p[1]) << 16;
        [[fallthrough]];
    case 1:
        word |= p[0];
    }
    return word;
}

bool sameText(const char16_t *a, const char16_t *b, int length)
{
    if (length < 4)
        return shortWord(a, length) == shortWord(b, length);
    // Six units are read as words at 0 and 2, eight as words at 0 and 4; the last read never
    // passes the end of the text.
    for (int i = 0; i < length - 4; i += 4)
        if (wordAt(a + i) != wordAt(b + i))
            return false;
    return wordAt(a + length - 4) == wordAt(b + length - 4);
}

// Multiplies in each word; the product's top bits depend on all of the text, so the
// table takes its places from them. Never 0, which marks an empty slot.
unsigned textHash(const char16_t *p, int length)
{
    constexpr uint64_t k = 0x9e3779b97f4a7c15u;
    uint64_t h = uint64_t(length);
    if (length < 4) {
        h = (h ^ shortWord(p, length)) * k;
    } else {
        for (int i = 0; i < length - 4; i += 4)
            h = (h ^ wordAt(p + i)) * k;
        h = (h ^ wordAt(p + length - 4)) * k;
    }
    // Setting the lowest bit rules out 0 and leaves the top bits, which choose the slot,
    // untouched.
    return unsigned(h >> 32) | 1u;
}

// Longer literals seldom repeat; sharing them would only cost hashing.
constexpr int kLongestShared = 48;

} // namespace

KeywordSet makeKeywordSet(std::initializer_list<const char *> words, const KeywordSet &base)
{
    KeywordSet set = base;
    for (const char *w : words)
        set.insert(QString::fromLatin1(w));
    return set;
}

OperatorTable::OperatorTable(const char *ops, std::initializer_list<Entry> entries,
                             std::initializer_list<Entry> more)
{
    static const Entry brackets[] = {{"(", TokKind::lparen},   {")", TokKind::rparen},
                                     {"[", TokKind::lbracket}, {"]", TokKind::rbracket},
                                     {"{", TokKind::lbrace},   {"}", TokKind::rbrace},
                                     {",", TokKind::comma},    {"=", TokKind::eq},
                                     {":", TokKind::colon},    {".", TokKind::dot}};
    // The fixed entries come first and take indexes 0 to 9. As the sort below is stable, a later
    // entry with the same spelling stays behind them and is not reached by match().
    std::vector<Entry> all(std::begin(brackets), std::end(brackets));
    all.insert(all.end(), entries.begin(), entries.end());
    all.insert(all.end(), more.begin(), more.end());
    const auto add = [this](const char *text, int length, TokKind kind) {
        // A spelling must have one to four ASCII characters: the first picks one of 128 lists, and
        // text has room for four.
        Spelling s{{}, length, kind, m_size++};
        for (int i = 0; i < length; ++i)
            s.text[i] = char16_t(text[i]);
        m_byFirst[size_t(text[0])].push_back(s);
    };
    for (const Entry &e : all)
        add(e.text, int(std::strlen(e.text)), e.kind);
    for (const char *p = ops; *p;) {
        const size_t length = std::strcspn(p, " ");
        if (length > 0)
            add(p, int(length), TokKind::op);
        // Steps over the one space after a word but not over the terminator; doubled spaces only
        // give an empty word, which is passed over.
        p += length + (p[length] ? 1 : 0);
    }
    // match() takes the first entry that fits, so "<<=" has to stand before "<<" and "<".
    for (auto &spellings : m_byFirst)
        std::stable_sort(spellings.begin(), spellings.end(),
                         [](const Spelling &a, const Spelling &b) { return a.length > b.length; });
}

OperatorTable::Match OperatorTable::match(const char16_t *p, int available) const
{
    if (p[0] >= 128)
        return {};
    for (const Spelling &s : m_byFirst[p[0]]) {
        if (s.length > available)
            continue;
        // The list was picked by the first character, so comparing starts at the second. The
        // caller must have at least one character left, as p[0] is read before available is looked
        // at.
        int i = 1;
        while (i < s.length && s.text[i] == p[i])
            ++i;
        if (i == s.length)
            return {s.length, s.kind, s.index};
    }
    return {};
}

// Only pointers to the text's characters and to the syntax's keyword and operator tables are kept,
// so all of these must outlive the scanner. charsPerToken must not be 0; it only sizes the first
// reservation.
SourceScanner::SourceScanner(const QString &text, const ScanSyntax &syntax, int charsPerToken)
    : m_src(reinterpret_cast<const char16_t *>(text.constData()))
    , m_n(int(text.size()))
    , m_syntax(syntax)
{
    m_tokens.reserve(size_t(m_n / charsPerToken) + 2);
    if (syntax.operators)
        m_operatorTexts.resize(size_t(syntax.operators->size()));
    growInterned();
    const auto special = [&syntax](char16_t c) {
        return !syntax.specialStarts || inSet(syntax.specialStarts, c);
    };
    for (char16_t c = 0; c < 128; ++c) {
        const bool start = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' ||
                           (c == u'$' && syntax.dollarInWords);
        const bool blank =
            c == u' ' || c == u'\t' || c == u'\r' || (c == u'\f' && syntax.formFeedIsBlank);
        const bool comment = syntax.lineComment == u'#'
                                 ? c == u'#' || (c == u'/' && syntax.blockComments)
                                 : c == u'/';
        // A digit is a word character but no word start: "x1" is one word, while "1x" begins as a
        // number. A "/" is marked as a possible comment even when it may turn out to be an
        // operator; run() looks at the next character to decide.
        m_classes[c] = (c == u'\n' ? kLineBreak : 0) | (blank ? kBlank : 0) |
                       (comment ? kComment : 0) | (special(c) ? kSpecial : 0) |
                       (syntax.quotes && (c == u'"' || c == u'\'') ? kQuote : 0) |
                       (start ? kWordStart | kWordChar : 0) | (isDigit(c) ? kWordChar | kDigit : 0);
    }
    m_nonAsciiClass = (syntax.nonAsciiInWords ? kWordStart | kWordChar : 0) |
                      (syntax.specialStarts ? 0 : kSpecial);
}

void SourceScanner::lineBreak()
{
    // The ";" goes in before the count moves on, so it carries the number of the line it ends.
    insertSemicolon();
    ++m_line;
    ++m_pos;
}

void SourceScanner::finish()
{
    insertSemicolon();
    addText(TokKind::eof, QString(), m_line);
}

void SourceScanner::insertSemicolon()
{
    static const QString semicolon = QStringLiteral(";");
    if (lineBreakEndsStatement())
        addText(TokKind::semi, semicolon, m_line);
}

TokenList SourceScanner::run()
{
    // One token or stretch of layout a round, tried in the order of the class bits.
    while (m_pos < m_n) {
        const char16_t c = m_src[m_pos];
        const unsigned char cls = classOf(c);
        // Letters and digits with none of these bits skip all the layout and comment tests with
        // one check.
        if (cls & kFirst) {
            if (c == u'\n') {
                lineBreak();
                continue;
            }
            if (cls & kBlank) {
                // Indentation comes in runs.
                do
                    ++m_pos;
                while (m_pos < m_n && isBlank(m_src[m_pos]));
                continue;
            }
            if (cls & kComment) {
                // A "/" that opens no comment falls through to scanSpecial and, if that declines,
                // on to scanOperator.
                if (m_syntax.lineComment == u'#' ? c == u'#' : c == u'/' && at(m_pos + 1) == u'/') {
                    skipLineComment();
                    continue;
                }
                if (m_syntax.blockComments && c == u'/' && at(m_pos + 1) == u'*') {
                    skipBlockComment();
                    continue;
                }
            }
            // An override that returns true must have moved m_pos forward, or the loop would meet
            // the same character again without end. One that returns false should leave m_pos
            // alone, since c and cls are still used below.
            if ((cls & kSpecial) && scanSpecial(c))
                continue;
            if (cls & kQuote) {
                const int from = m_pos;
                // Taken before the scan, because an escaped line feed inside the literal raises
                // m_line and the token belongs to the line it starts on.
                const int line = m_line;
                scanQuoted();
                addToken(TokKind::string, from, line);
                continue;
            }
        }
        if (cls & kWordStart)
            scanWord();
        else if (cls & kDigit)
            scanNumber();
        else
            scanOperator();
    }
    finish();
    // The tokens are moved out and m_pos stays at the end, so a scanner serves for one run.
    return std::move(m_tokens);
}

// Finds the text by linear probing from the slot its hash names, adding it at the first empty
// slot. The search ends because the table is kept at most half full. The returned reference points
// into the table and holds only until a later addition makes it grow.
const SourceScanner::Interned &SourceScanner::intern(int from, int to)
{
    const QStringView written = writtenText(from, to);
    const char16_t *key = written.utf16();
    const int length = int(written.size());
    const unsigned hash = textHash(key, length);
    // The table size is a power of two, so the mask wraps the probe back to slot 0.
    const size_t mask = m_interned.size() - 1;
    for (size_t i = hash >> m_internedShift;; i = (i + 1) & mask) {
        const Interned &slot = m_interned[i];
        if (slot.hash == hash && slot.text.size() == length &&
            sameText(key, reinterpret_cast<const char16_t *>(slot.text.constData()), length))
            return slot;
        if (slot.hash == 0)
            return addInterned(i, hash, from, to);
    }
}

const SourceScanner::Interned &SourceScanner::addInterned(size_t i, unsigned hash, int from, int to)
{
    // With 64 slots the 33rd text triggers growth, as 2 * 33 exceeds 64. The slot found before is
    // then stale and has to be looked up again.
    if (2 * (m_internedCount + 1) > m_interned.size()) {
        growInterned();
        i = freeSlot(hash);
    }
    Interned &slot = m_interned[i];
    slot.hash = hash;
    slot.text = writtenText(from, to).toString();
    // Keywords are matched against the scanned text even where the stored text is the written one.
    // The look-up happens once per distinct text, and wordKind keeps the answer for later words.
    if (m_syntax.keywords &&
        m_syntax.keywords->contains(m_writtenAt ? QStringView(m_src + from, to - from).toString()
                                                : slot.text))
        slot.wordKind = TokKind::keyword;
    ++m_internedCount;
    return slot;
}

size_t SourceScanner::freeSlot(unsigned hash) const
{
    const size_t mask = m_interned.size() - 1;
    size_t i = hash >> m_internedShift;
    // Compares no texts, so it is only for a text known to be missing from the table.
    while (m_interned[i].hash != 0)
        i = (i + 1) & mask;
    return i;
}

void SourceScanner::growInterned()
{
    // A file has about one distinct token text in 120 characters: the first table
    // holds one in 128 at half load.
    size_t size = 64;
    while (size < size_t(m_n / 64))
        size *= 2;
    // For 10000 characters the first table gets 256 slots, the first doubling of 64 that reaches
    // 156. Later calls at least double what is there.
    size = std::max(size, m_interned.size() * 2);
    std::vector<Interned> old(size);
    old.swap(m_interned);
    m_internedShift = 32;
    while (size > 1) {
        size /= 2;
        --m_internedShift;
    }
    // freeSlot() reads the new table and the new shift, so both must be in place before entries
    // move over. Each place is worked out again from the stored hash, without reading the text.
    for (Interned &slot : old)
        if (slot.hash != 0)
            m_interned[freeSlot(slot.hash)] = std::move(slot);
}

void SourceScanner::addToken(TokKind kind, int from, int to, int line)
{
    // The limit applies to the length in the scanned text, which may differ from that of the
    // written text.
    if (to - from > kLongestShared)
        addText(kind, writtenText(from, to).toString(), line);
    else
        addText(kind, intern(from, to).text, line);
}

void SourceScanner::addWord(int from, int to)
{
    const Interned &word = intern(from, to);
    addText(word.wordKind, word.text, m_line);
}

void SourceScanner::scanWord()
{
    const int from = m_pos;
    int end = m_pos + 1;
    // The character at m_pos is taken unchecked; the caller has already seen that it starts a
    // word.
    while (end < m_n && isWordChar(m_src[end]))
        ++end;
    m_pos = end;
    addWord(from, end);
}

void SourceScanner::skipLineComment()
{
    while (true) {
        if (m_syntax.crEndsLineComment) {
            while (m_pos < m_n && m_src[m_pos] != u'\n' && m_src[m_pos] != u'\r')
                ++m_pos;
            return;
        }
        const qsizetype end = QStringView(m_src + m_pos, m_n - m_pos).indexOf(u'\n');
        // The line feed itself is left unread, so run() passes it to lineBreak(), which counts it
        // and may insert a ";".
        m_pos = end < 0 ? m_n : m_pos + int(end);
        // A splice carries the comment on over the next line.
        if (!m_syntax.lineSplices || m_pos == m_n ||
            (spliceAt(m_pos - 1) == 0 && spliceAt(m_pos - 2) == 0))
            return;
        ++m_pos;
        ++m_line;
    }
}

void SourceScanner::skipBlockComment()
{
    m_pos += 2;
    if (!m_syntax.nestedComments) {
        // Stars are far fewer than characters: the first one that a "/" follows closes.
        const QStringView rest(m_src + m_pos, m_n - m_pos);
        qsizetype close = rest.indexOf(u'*');
        while (close >= 0 && (close + 1 == rest.size() || rest[close + 1] != u'/'))
            close = rest.indexOf(u'*', close + 1);
        const int end = close < 0 ? m_n : m_pos + int(close) + 2;
        // Line feeds inside the comment do not reach lineBreak(), so they are counted here and
        // insert no ";".
        m_line += lineFeedsIn(rest.left(end - m_pos));
        m_pos = end;
        return;
    }
    int depth = 1;
    while (m_pos < m_n) {
        const char16_t c = m_src[m_pos];
        if (c == u'*' && at(m_pos + 1) == u'/') {
            m_pos += 2;
            if (--depth == 0)
                return;
        } else if (c == u'/' && at(m_pos + 1) == u'*') {
            ++depth;
            m_pos += 2;
        } else {
            if (c == u'\n')
                ++m_line;
            ++m_pos;
        }
    }
}

void SourceScanner::skipEscape()
{
    ++m_pos;
    // A backslash as the last character leaves m_pos at the end of the text, not beyond it.
    if (m_pos < m_n) {
        if (m_src[m_pos] == u'\n')
            ++m_line;
        ++m_pos;
    }
}

void SourceScanner::scanQuoted(bool spansLines)
{
    const char16_t quote = m_src[m_pos++];
    while (m_pos < m_n) {
        const char16_t c = m_src[m_pos];
        if (c == quote) {
            ++m_pos;
            return;
        }
        // For a one-line literal the line feed stays unread, so the token ends before it and run()
        // handles the line break as usual.
        if (c == u'\n') {
            if (!spansLines)
                return;
            ++m_line;
            ++m_pos;
        } else if (c == u'\\') {
            skipEscape();
        } else {
            ++m_pos;
        }
    }
}

void SourceScanner::scanTripleQuoted(char16_t q, bool escapes)
{
    while (m_pos < m_n) {
        const char16_t c = m_src[m_pos];
        // Escapes are tried first so that an escaped quote cannot count towards the closing three.
        // One or two quotes alone are ordinary content.
        if (c == u'\\' && escapes) {
            skipEscape();
        } else if (c == q && at(m_pos + 1) == q && at(m_pos + 2) == q) {
            m_pos += 3;
            return;
        } else {
            if (c == u'\n')
                ++m_line;
            ++m_pos;
        }
    }
}

// A close standing right at m_pos counts, so callers move past the opening mark first if the two
// could match.
void SourceScanner::skipPast(QStringView close)
{
    while (m_pos < m_n) {
        if (startsWith(m_pos, close)) {
            m_pos += int(close.size());
            return;
        }
        if (m_src[m_pos] == u'\n')
            ++m_line;
        ++m_pos;
    }
}

void SourceScanner::skipDigits(bool hex, bool separators)
{
    while (m_pos < m_n) {
        const char16_t c = m_src[m_pos];
        if (!(hex ? isHexDigit(c) : isDigit(c)) && !(separators && c == u'_'))
            return;
        ++m_pos;
    }
}

// Reads a radix form, or else digits with an optional fraction and exponent, and then any suffix.
// What the syntax does not allow is left for the next token. Looking ahead with at() needs no
// bounds checks, as it gives 0 past the end and no test here accepts 0.
void SourceScanner::scanNumber()
{
    const NumberSyntax &s = m_syntax.numbers;
    const int from = m_pos;
    if (m_src[m_pos] == u'0' && inSet(s.radixLetters, at(m_pos + 1)) &&
        (!s.radixNeedsDigit || isHexDigit(at(m_pos + 2)))) {
        m_pos += 2;
        if (s.radixWordBody) {
            while (m_pos < m_n && isWordChar(m_src[m_pos]))
                ++m_pos;
        } else {
            // Hex digits are taken whatever the radix letter, so with "b" among the letters "0b12"
            // is one token.
            skipDigits(true, s.radixSeparators);
        }
    } else {
        skipDigits(false, s.separators);
        // Where a fraction needs a digit, "1.5" is one number but "1.x" gives "1", "." and "x".
        if (at(m_pos) == u'.' && (!s.fractionNeedsDigit || isDigit(at(m_pos + 1)))) {
            ++m_pos;
            skipDigits(false, s.separators);
        }
        if (at(m_pos) == u'e' || at(m_pos) == u'E') {
            // For "1e+5" sign is 1, the digit is looked for two places after the "e", and both "e"
            // and "+" are passed. Where a digit is required and missing, the "e" is not read as an
            // exponent.
            const int sign = at(m_pos + 1) == u'+' || at(m_pos + 1) == u'-' ? 1 : 0;
            if (!s.exponentNeedsDigit || isDigit(at(m_pos + 1 + sign))) {
                m_pos += 1 + sign;
                skipDigits(false, s.exponentSeparators);
            }
        }
    }
    // A word suffix takes all of "u32" in "10u32". Otherwise one listed letter is taken, or a run
    // of them, such as "UL", when suffixes may repeat.
    if (s.wordSuffix) {
        while (m_pos < m_n && isWordChar(m_src[m_pos]))
            ++m_pos;
    } else if (inSet(s.suffixes, at(m_pos))) {
        ++m_pos;
        while (s.repeatSuffixes && inSet(s.suffixes, at(m_pos)))
            ++m_pos;
    }
    addToken(TokKind::number, from, m_line);
}

void SourceScanner::scanOperator()
{
    // Everything no other method takes ends up here, so m_syntax.operators must be set.
    const OperatorTable::Match m = m_syntax.operators->match(m_src + m_pos, m_n - m_pos);
    if (m.length == 0) {
        // A character no operator starts with becomes a token of its own, which also makes sure
        // the scan moves forward.
        addToken(TokKind::other, m_pos, m_pos + 1, m_line);
        ++m_pos;
        return;
    }
    // In a translated text one operator may have been written in different ways, so its text is
    // looked up each time and not cached by index.
    if (m_writtenAt) {
        addToken(m.kind, m_pos, m_pos + m.length, m_line);
    } else {
        QString &text = m_operatorTexts[size_t(m.index)];
        // The first reading of an operator fills its entry from the interning table; later ones
        // skip hashing altogether.
        if (text.isNull())
            text = intern(m_pos, m_pos + m.length).text;
        addText(m.kind, text, m_line);
    }
    m_pos += m.length;
}

void SourceScanner::fail(const QString &what) const
{
    // The error kind is the same whatever the message says, and the line is the one the scan has
    // reached, which may lie below the start of the current token.
    throw FrontEndError(FrontEndErrorKind::tooDeep,
                        QStringLiteral("%1 at line %2").arg(what).arg(m_line));
}

} // namespace quorvane
