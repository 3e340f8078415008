/*
 * Maps a path to a language id through a fixed extension table, and tells which ids count as
 * semantic. The two lookups are independent: an id can come from the table, as html does, and
 * still not be semantic. Ids are compared exactly, while extensions are lowered first.
 */
#include "language_for_path.h"

#include <QHash>

namespace quorvane {

namespace {

const QHash<QString, QString> &extensionMap()
{
    // Built on the first call and only read afterwards. C++ guarantees that concurrent first calls
    // build it once.
    static const QHash<QString, QString> map = [] {
        const struct
        {
            const char *language;
            std::initializer_list<const char *> extensions;
        } rows[] = {
            {"dart", {"dart"}},
            {"javascript", {"js", "mjs", "cjs", "jsx"}},
            {"typescript", {"ts", "tsx"}},
            {"python", {"py", "pyw"}},
            {"java", {"java"}},
            {"c", {"c", "h"}},
            {"cpp", {"cpp", "cc", "cxx", "hpp", "hxx"}},
            {"go", {"go"}},
            {"rust", {"rs"}},
            {"ruby", {"rb"}},
            {"php", {"php"}},
            {"swift", {"swift"}},
            {"kotlin", {"kt", "kts"}},
            {"csharp", {"cs"}},
            {"html", {"html", "htm"}},
            {"xml", {"xml", "svg", "plist"}},
            {"css", {"css"}},
            {"scss", {"scss"}},
            {"less", {"less"}},
            {"json", {"json"}},
            {"yaml", {"yaml", "yml"}},
            {"ini", {"toml"}},
            {"bash", {"sh", "bash", "zsh"}},
            {"powershell", {"ps1"}},
            {"sql", {"sql"}},
            {"markdown", {"md", "markdown"}},
            {"r", {"r"}},
            {"scala", {"scala"}},
            {"lua", {"lua"}},
            {"vim", {"vim"}},
            {"dockerfile", {"dockerfile"}},
            {"groovy", {"gradle", "groovy"}},
            {"elixir", {"ex", "exs"}},
            {"haskell", {"hs"}},
            {"fsharp", {"fs", "fsx"}},
            {"clojure", {"clj"}},
            {"erlang", {"erl"}},
            {"hcl", {"tf"}},
        };
        QHash<QString, QString> m;
        for (const auto &row : rows)
            for (const char *ext : row.extensions)
                m.insert(QLatin1String(ext), QLatin1String(row.language));
        // Insert replaces an existing key, so an extension listed in two rows would belong to the
        // later one. Each extension must therefore stay in a single row, as h does under c.
        return m;
    }();
    return map;
}

} // namespace

std::optional<QString> languageForPath(const QString &path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::nullopt;
    // The table's keys are lower case, so Main.CPP is found as cpp. In src.d/main the text after
    // the dot is d/main, which matches no key and gives none.
    const auto it = extensionMap().constFind(path.mid(dot + 1).toLower());
    if (it == extensionMap().constEnd())
        return std::nullopt;
    return *it;
}

bool isSemanticLanguage(const QString &language)
{
    static const char *const semantic[] = {"c",    "cpp",        "dart",       "python", "go",
                                           "java", "javascript", "typescript", "rust"};
    for (const char *id : semantic)
        if (language == QLatin1String(id))
            return true;
    return false;
}

bool isSemanticLanguage(const std::optional<QString> &language)
{
    // The null test comes first, and the dereferenced value selects the QString overload, so this
    // does not call itself.
    return language && isSemanticLanguage(*language);
}

} // namespace quorvane
