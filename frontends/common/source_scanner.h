#pragma once

#include "frontends/common/source_token.h"

#include <QSet>
#include <QString>
#include <QStringView>
#include <array>
#include <initializer_list>
#include <utility>

namespace quorvane {

using KeywordSet = QSet<QString>;

// The words, and those of base.
KeywordSet makeKeywordSet(std::initializer_list<const char *> words, const KeywordSet &base = {});

// A language's operators and punctuation, read longest first. Brackets, ",", "=", ":"
// and "." are the same in every language and always in it.
class OperatorTable
{
public:
    struct Entry
    {
        const char *text;
        TokKind kind;
    };

    // ops: the spellings of kind op, separated by spaces; entries: those of other kinds.
    OperatorTable(const char *ops, std::initializer_list<Entry> entries,
                  std::initializer_list<Entry> more = {});

    struct Match
    {
        int length = 0;
        TokKind kind = TokKind::other;
        int index = -1; // the entry's place among size() entries
    };
    // The longest entry at p, where available characters are left; length 0 when none
    // starts there.
    Match match(const char16_t *p, int available) const;
    int size() const { return m_size; }

private:
    struct Spelling
    {
        char16_t text[4];
        int length;
        TokKind kind;
        int index;
    };
    std::array<std::vector<Spelling>, 128> m_byFirst;
    int m_size = 0;
};

// How a language writes numbers. Every number starts with a digit; after a leading
// "0" one of radixLetters opens a radix number.
struct NumberSyntax
{
    const char *radixLetters = "xXbB";
    bool radixWordBody = false;   // a radix number runs over word characters, not hex digits
    bool radixSeparators = false; // "_" among its hex digits
    bool radixNeedsDigit = false; // the radix letter counts only before a hex digit
    bool separators = false;      // "_" among decimal digits
    bool fractionNeedsDigit = true;
    bool exponentSeparators = false;
    bool exponentNeedsDigit = false;
    const char *suffixes = ""; // letters that may end a number
    bool repeatSuffixes = false;
    bool wordSuffix = false; // any word characters end it (a type suffix)
};

// Numbers whose radix forms run over word characters, with "_" between digits and a
// fraction that may be empty.
constexpr NumberSyntax wordRadixNumbers(const char *radixLetters, const char *suffixes = "")
{
    return {.radixLetters = radixLetters,
            .radixWordBody = true,
            .separators = true,
            .fractionNeedsDigit = false,
            .suffixes = suffixes};
}

// What a language configures of the shared scanner.
struct ScanSyntax
{
    const KeywordSet *keywords = nullptr;
    const OperatorTable *operators = nullptr;
    NumberSyntax numbers;
    bool dollarInWords = false;
    bool nonAsciiInWords = false;
    char16_t lineComment = u'/'; // "//", or "#" for a one-character comment mark
    bool blockComments = true;
    bool nestedComments = false;
    bool formFeedIsBlank = false;
    bool quotes = true;       // '"' and '\'' open one-line literals with backslash escapes
    bool lineSplices = false; // a backslash at the end of a line joins the next one to it
    bool crEndsLineComment = false;
    // The characters scanSpecial takes; every character when null.
    const char *specialStarts = nullptr;
};

// The hand-written scanner the front ends share: one character of look-ahead, one
// method per token class, lines counted as it goes. A language derives from it, says
// its syntax, and adds its own token starts in scanSpecial and its line-break rule in
// lineBreak. Token texts are the text as written; equal texts share one string.
class SourceScanner
{
public:
    SourceScanner(const QString &text, const ScanSyntax &syntax, int charsPerToken = 4);
    virtual ~SourceScanner() = default;

    // Scans the whole text and returns the tokens with the eof token at the end.
    TokenList run();

protected:
    char16_t at(int i) const { return i < m_n ? m_src[i] : u'\0'; }
    bool startsWith(int i, QStringView s) const
    {
        return m_n - i >= s.size() && QStringView(m_src + i, s.size()) == s;
    }
    bool isWordStart(char16_t c) const { return (classOf(c) & kWordStart) != 0; }
    bool isWordChar(char16_t c) const { return (classOf(c) & kWordChar) != 0; }
    bool isBlank(char16_t c) const { return (classOf(c) & kBlank) != 0; }
    // The length of the backslash and line break at i, or 0.
    int spliceAt(int i) const
    {
        if (at(i) != u'\\')
            return 0;
        return at(i + 1) == u'\n' ? 2 : at(i + 1) == u'\r' && at(i + 2) == u'\n' ? 3 : 0;
    }

    // A language's own token starts, before literals, words, numbers and operators;
    // false when c starts none of them.
    virtual bool scanSpecial(char16_t c)
    {
        (void)c;
        return false;
    }
    // Languages where a line break can end a statement say so here; the scanner then
    // inserts the ";" at line breaks and at the end.
    virtual bool lineBreakEndsStatement() const { return false; }
    virtual void lineBreak();
    // After the last character: adds the eof token.
    virtual void finish();

    void addToken(TokKind kind, int from, int to, int line);
    void addToken(TokKind kind, int from, int line) { addToken(kind, from, m_pos, line); }
    void addText(TokKind kind, const QString &text, int line)
    {
        m_tokens.emplace_back(kind, text, line);
    }
    void addText(TokKind kind, QString &&text, int line)
    {
        m_tokens.emplace_back(kind, std::move(text), line);
    }
    // A keyword or a name from its start at m_pos to the end of its word characters.
    void scanWord();
    void addWord(int from, int to);

    void skipLineComment();
    void skipBlockComment();
    // Past the backslash at m_pos and the character it escapes.
    void skipEscape();
    // A literal from its opening quote at m_pos (or past a prefix) to the closing one;
    // an unclosed one ends before the line break unless it may span lines.
    void scanQuoted(bool spansLines = false);
    // The rest of a literal closed by three quotes q, m_pos after its opening ones; an
    // unclosed one runs to the end of the text.
    void scanTripleQuoted(char16_t q, bool escapes);
    // Past the first close from m_pos on, or to the end of the text.
    void skipPast(QStringView close);
    void scanNumber();
    void scanOperator();
    void skipDigits(bool hex, bool separators);

    // Raises FrontEndError naming where the scan stands.
    [[noreturn]] void fail(const QString &what) const;

    // The text as written, where the scanned text is a translation of it: at[i] is where
    // the scanned text's i-th character was written (one entry more for the end). Token
    // texts come from the written text.
    void setWrittenText(const QString &written, const std::vector<int> &at)
    {
        m_written = reinterpret_cast<const char16_t *>(written.constData());
        m_writtenAt = &at;
    }
    QStringView writtenText(int from, int to) const
    {
        if (!m_writtenAt)
            return QStringView(m_src + from, to - from);
        const int a = (*m_writtenAt)[size_t(from)];
        return QStringView(m_written + a, (*m_writtenAt)[size_t(to)] - a);
    }

    const char16_t *const m_src;
    const int m_n;
    const ScanSyntax m_syntax;
    int m_pos = 0;
    int m_line = 1;
    TokenList m_tokens;

private:
    void insertSemicolon();

    // What a character may start, by the order step tries: a character none of the
    // first five bits take starts a word, a number or an operator.
    enum : unsigned char {
        kLineBreak = 1,
        kBlank = 2,
        kComment = 4, // may open a comment
        kSpecial = 8, // scanSpecial may take it
        kQuote = 16,
        kFirst = kLineBreak | kBlank | kComment | kSpecial | kQuote,
        kWordStart = 32,
        kWordChar = 64,
        kDigit = 128,
    };
    unsigned char classOf(char16_t c) const { return c < 128 ? m_classes[c] : m_nonAsciiClass; }
    std::array<unsigned char, 128> m_classes{};
    unsigned char m_nonAsciiClass = 0;

    // One shared string per distinct token text, in an open-addressed table: the token
    // texts of a file repeat, and most are a few characters long. A slot is empty while
    // its hash is 0; its place is the hash's top bits.
    struct Interned
    {
        QString text;
        unsigned hash = 0;
        TokKind wordKind = TokKind::ident;
    };
    const Interned &intern(int from, int to);
    // A new text in the empty slot i, the table grown first when it is half full.
    const Interned &addInterned(size_t i, unsigned hash, int from, int to);
    void growInterned();
    size_t freeSlot(unsigned hash) const;

    const char16_t *m_written = nullptr;
    const std::vector<int> *m_writtenAt = nullptr;
    // The shared text of each operator, made when it is first read: operators need no
    // look-up by text.
    std::vector<QString> m_operatorTexts;
    std::vector<Interned> m_interned;
    int m_internedShift = 32; // 32 less the log2 of the table's size
    size_t m_internedCount = 0;
};

} // namespace quorvane
