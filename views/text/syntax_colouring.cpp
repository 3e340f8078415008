/*
 * Turns lines of text into coloured spans, away from the thread that shows them. A language id
 * leads to a highlighter definition, LineColourer gathers the formatted runs of one line at a
 * time, and the style of a run leads through a class name to a colour of the dark or the light
 * map. highlightLines does this for one side and shares nothing between threads but constant
 * tables. SyntaxColouring calls it for two sides in the thread pool and emits both answers in one
 * signal; a request number decides which answers still count.
 */
#include "views/text/syntax_colouring.h"

#include <KSyntaxHighlighting/AbstractHighlighter>
#include <KSyntaxHighlighting/Definition>
#include <KSyntaxHighlighting/Format>
#include <KSyntaxHighlighting/Repository>
#include <KSyntaxHighlighting/State>
#include <KSyntaxHighlighting/Theme>
#include <QFutureWatcher>
#include <QHash>
#include <QtConcurrent>
#include <memory>

namespace quorvane {

namespace {

// Both colours are written 0xAARRGGBB with full alpha, because highlightColour reads them with
// QColor::fromRgba, which keeps the alpha: a row written without the leading FF would paint
// invisible text.
struct ClassColours
{
    const char *name;
    QRgb dark;
    QRgb light;
};

// The two colour maps, one row per class in the maps' order.
constexpr ClassColours classColours[] = {
    {"keyword", 0xFFFF7B72, 0xFFCF222E},
    {"built_in", 0xFFFF7B72, 0xFFCF222E},
    {"literal", 0xFF79C0FF, 0xFF0550AE},
    {"number", 0xFF79C0FF, 0xFF0550AE},
    {"string", 0xFFA5D6FF, 0xFF0A3069},
    {"comment", 0xFF8B949E, 0xFF57606A},
    {"doctag", 0xFF8B949E, 0xFF57606A},
    {"type", 0xFFFFA657, 0xFF953800},
    {"title", 0xFFD2A8FF, 0xFF8250DF},
    {"title.class_", 0xFFFFA657, 0xFF953800},
    {"title.function_", 0xFFD2A8FF, 0xFF8250DF},
    {"attr", 0xFF79C0FF, 0xFF0550AE},
    {"attribute", 0xFF79C0FF, 0xFF0550AE},
    {"params", 0xFFE8E9F0, 0xFF24292F},
    {"meta", 0xFF8B949E, 0xFF57606A},
    {"variable", 0xFFFFA657, 0xFF953800},
    {"tag", 0xFF7EE787, 0xFF116329},
    {"name", 0xFF7EE787, 0xFF116329},
    {"regexp", 0xFFA5D6FF, 0xFF0A3069},
    {"selector-tag", 0xFFFF7B72, 0xFFCF222E},
    {"selector-id", 0xFFD2A8FF, 0xFF8250DF},
    {"selector-class", 0xFFFFA657, 0xFF953800},
    {"subst", 0xFFE8E9F0, 0xFF24292F},
    {"section", 0xFF79C0FF, 0xFF0550AE},
    {"bullet", 0xFF79C0FF, 0xFF0550AE},
    {"emphasis", 0xFFE8E9F0, 0xFF24292F},
    {"strong", 0xFFE8E9F0, 0xFF24292F},
    {"formula", 0xFFA5D6FF, 0xFF0A3069},
    {"link", 0xFF79C0FF, 0xFF0550AE},
    {"quote", 0xFF8B949E, 0xFF57606A},
    {"deletion", 0xFFFF7B72, 0xFFCF222E},
    {"addition", 0xFF7EE787, 0xFF116329},
};

using KSyntaxHighlighting::Theme;

// Collects the formats of one line as runs; the caller turns them into spans.
class LineColourer : public KSyntaxHighlighting::AbstractHighlighter
{
public:
    // Offsets and lengths count UTF-16 units, as QString does. The class is none for a style that
    // stays uncoloured; such a run still becomes a span, only without a colour.
    struct Run
    {
        int offset;
        int length;
        std::optional<QString> className;
    };

    // Lines must be passed in document order, each with the state the previous call returned,
    // since a comment or string may have begun on an earlier line. The runs are cleared first, so
    // runs() describes just the latest line and has to be read before the next call.
    KSyntaxHighlighting::State colourLine(const QString &text,
                                          const KSyntaxHighlighting::State &state)
    {
        m_runs.clear();
        return highlightLine(QStringView(text), state);
    }
    const std::vector<Run> &runs() const { return m_runs; }

protected:
    // Called back by highlightLine for each formatted stretch of the current line. Stretches
    // without length are dropped here, as they cover no text.
    void applyFormat(int offset, int length, const KSyntaxHighlighting::Format &format) override
    {
        if (length > 0)
            m_runs.push_back({offset, length, highlightClassForStyle(format.textStyle())});
    }

private:
    std::vector<Run> m_runs;
};

// The returned repository belongs to the calling thread. Neither the reference nor work on it may
// be passed to another thread, and it ends with the thread.
KSyntaxHighlighting::Repository &threadRepository()
{
    // Loading the definitions takes tens of milliseconds, and a repository is
    // not shared between threads: one per worker thread, for its life.
    thread_local std::unique_ptr<KSyntaxHighlighting::Repository> repository;
    if (!repository)
        repository = std::make_unique<KSyntaxHighlighting::Repository>();
    return *repository;
}

// A missing class and a class without a row in the maps give the same answer: no colour.
std::optional<QColor> colourOf(const std::optional<QString> &className, bool dark)
{
    return className ? highlightColour(*className, dark) : std::nullopt;
}

} // namespace

// The list is built on the first call and kept. Initialising a local static is thread-safe in C++,
// so workers may make that first call, and the reference stays good until the program ends.
const QStringList &highlightClassNames()
{
    static const QStringList names = [] {
        QStringList out;
        for (const ClassColours &row : classColours)
            out << QLatin1String(row.name);
        return out;
    }();
    return names;
}

// The whole name has to match, with no fallback from "title.x" to "title". For "keyword" the dark
// map gives 0xFFFF7B72 and the light map 0xFFCF222E.
std::optional<QColor> highlightColour(const QString &className, bool dark)
{
    for (const ClassColours &row : classColours) {
        if (className == QLatin1String(row.name))
            return QColor::fromRgba(dark ? row.dark : row.light);
    }
    return std::nullopt;
}

std::optional<QString> highlightClassForStyle(int textStyle)
{
    // There is no default label, so a compiler that checks enum switches can point out a style
    // added to the library.
    switch (static_cast<Theme::TextStyle>(textStyle)) {
    case Theme::Keyword:
    case Theme::ControlFlow:
        return QStringLiteral("keyword");
    case Theme::BuiltIn:
    case Theme::Extension:
        return QStringLiteral("built_in");
    case Theme::Function:
        return QStringLiteral("title.function_");
    case Theme::Variable:
        return QStringLiteral("variable");
    case Theme::DataType:
        return QStringLiteral("type");
    case Theme::DecVal:
    case Theme::BaseN:
    case Theme::Float:
        return QStringLiteral("number");
    case Theme::Constant:
        return QStringLiteral("literal");
    case Theme::Char:
    case Theme::String:
    case Theme::VerbatimString:
        return QStringLiteral("string");
    case Theme::SpecialString:
        return QStringLiteral("regexp");
    case Theme::SpecialChar:
        return QStringLiteral("subst");
    case Theme::Comment:
    case Theme::Documentation:
    case Theme::RegionMarker:
        return QStringLiteral("comment");
    case Theme::Annotation:
    case Theme::CommentVar:
    case Theme::Information:
    case Theme::Warning:
    case Theme::Alert:
        return QStringLiteral("doctag");
    case Theme::Preprocessor:
    case Theme::Import:
        return QStringLiteral("meta");
    case Theme::Attribute:
        return QStringLiteral("attr");
    case Theme::Normal:
    case Theme::Operator:
    case Theme::Others:
    case Theme::Error:
        return std::nullopt;
    }
    // Reached for a number that is no known text style, as the parameter is a plain int.
    return std::nullopt;
}

std::optional<QString> highlightDefinitionName(const QString &languageId)
{
    // The ids of languageForPath and the definitions the highlighter ships.
    // Without a row ("vim": no definition is installed) a side stays plain.
    static const QHash<QString, QString> names = {
        {"dart", "Dart"},
        {"javascript", "JavaScript"},
        {"typescript", "TypeScript"},
        {"python", "Python"},
        {"java", "Java"},
        {"c", "C"},
        {"cpp", "C++"},
        {"go", "Go"},
        {"rust", "Rust"},
        {"ruby", "Ruby"},
        {"php", "PHP (HTML)"},
        {"swift", "Swift"},
        {"kotlin", "Kotlin"},
        {"csharp", "C#"},
        {"html", "HTML"},
        {"xml", "XML"},
        {"css", "CSS"},
        {"scss", "SCSS"},
        {"less", "LESSCSS"},
        {"json", "JSON"},
        {"yaml", "YAML"},
        {"ini", "TOML"},
        {"bash", "Bash"},
        {"powershell", "PowerShell"},
        {"sql", "SQL"},
        {"markdown", "Markdown"},
        {"r", "R Script"},
        {"scala", "Scala"},
        {"lua", "Lua"},
        {"dockerfile", "Dockerfile"},
        {"groovy", "Groovy"},
        {"elixir", "Elixir"},
        {"haskell", "Haskell"},
        {"fsharp", "FSharp"},
        {"clojure", "Clojure"},
        {"erlang", "Erlang"},
        {"hcl", "Terraform"},
    };
    // Ids match exactly and by case: "cpp" gives "C++", while "CPP" gives none.
    const auto it = names.constFind(languageId);
    if (it == names.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<HighlightedLines> highlightLines(const QStringList &lines, const QString &languageId,
                                               bool dark)
{
    if (lines.isEmpty())
        return std::nullopt;
    const std::optional<QString> name = highlightDefinitionName(languageId);
    if (!name)
        return std::nullopt;
    // Colours are an extra, so a failure inside the highlighter leaves the side plain. Let out of
    // here, an exception would be stored in the future and thrown again where the result is read.
    try {
        KSyntaxHighlighting::Repository &repository = threadRepository();
        const KSyntaxHighlighting::Definition definition = repository.definitionForName(*name);
        // A name the repository does not know gives an invalid definition, not an error.
        if (!definition.isValid())
            return std::nullopt;
        LineColourer colourer;
        colourer.setDefinition(definition);
        // The theme goes with the requested brightness, but the span colours do not come from it:
        // applyFormat takes only the text style, and classColours supplies the rest.
        colourer.setTheme(
            repository.defaultTheme(dark ? KSyntaxHighlighting::Repository::DarkTheme
                                         : KSyntaxHighlighting::Repository::LightTheme));
        HighlightedLines out;
        out.reserve(lines.size());
        // A default state stands for the start of a document.
        KSyntaxHighlighting::State state;
        for (const QString &line : lines) {
            state = colourer.colourLine(line, state);
            QList<HighlightSpan> spans;
            // Each run is one span; the text between runs is a plain span, so
            // the texts join to give the line.
            int at = 0;
            for (const LineColourer::Run &run : colourer.runs()) {
                // Both ends are held between the text already covered and the line's end, so no
                // character is emitted twice or read past the end. On a line of 10 with 5 already
                // covered, a run at 3 of length 4 gives start 5 and end 7.
                const int start = std::clamp(run.offset, at, static_cast<int>(line.size()));
                const int end =
                    std::clamp(run.offset + run.length, start, static_cast<int>(line.size()));
                if (start > at)
                    spans.append({line.mid(at, start - at), std::nullopt});
                if (end > start)
                    spans.append({line.mid(start, end - start), colourOf(run.className, dark)});
                at = end;
            }
            // Text after the last run stays plain. For "int x;" with a single run of 0 to 3, the
            // loop adds "int" and this adds " x;".
            if (at < line.size())
                spans.append({line.mid(at), std::nullopt});
            // An empty line adds an empty list, which keeps the indexes of the result equal to
            // those of the lines.
            out.append(spans);
        }
        return out;
    } catch (...) {
        return std::nullopt;
    }
}

SyntaxColouring::SyntaxColouring(QObject *parent)
    : QObject(parent)
{
}

// To be called on the object's own thread, since m_request and m_dark are used there without a
// lock.
void SyntaxColouring::colour(const QStringList &leftLines,
                             const std::optional<QString> &leftLanguage,
                             const QStringList &rightLines,
                             const std::optional<QString> &rightLanguage, bool dark)
{
    m_dark = dark;
    const int request = ++m_request;
    using Answer = std::pair<SideHighlights, SideHighlights>;
    // A null pointer stands for a side without colours, whether its language is missing or
    // highlightLines gave none.
    auto colourSide = [dark](const QStringList &lines, const std::optional<QString> &language) {
        if (!language)
            return SideHighlights();
        std::optional<HighlightedLines> spans = highlightLines(lines, *language, dark);
        return spans ? std::make_shared<const HighlightedLines>(std::move(*spans))
                     : SideHighlights();
    };
    // As a child of this object the watcher goes with it, and the signal with the watcher; a
    // running worker simply finishes unheard. The connection is made before setFuture, so that
    // even a quick answer is noticed.
    auto *watcher = new QFutureWatcher<Answer>(this);
    connect(watcher, &QFutureWatcher<Answer>::finished, this, [this, watcher, request] {
        // Comes before the request check so that watchers of overtaken requests are freed too. The
        // deletion waits for the event loop, so the result can still be read below.
        watcher->deleteLater();
        if (request != m_request)
            return;
        const Answer answer = watcher->result();
        emit coloured(answer.first, answer.second);
    });
    // The closure holds copies of the lists and languages and nothing of this object, so it may
    // outlive it.
    watcher->setFuture(QtConcurrent::run([=] {
        // The two sides at the same time.
        QFuture<SideHighlights> left =
            QtConcurrent::run([=] { return colourSide(leftLines, leftLanguage); });
        SideHighlights right = colourSide(rightLines, rightLanguage);
        // Waiting for the left side here is what makes one answer of the two.
        return Answer{left.result(), right};
    }));
}

} // namespace quorvane
