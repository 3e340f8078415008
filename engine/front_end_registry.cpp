/*
 * Keeps one process-wide table from language id to parser and runs the parser a caller asks for.
 * Changes to the table take the write lock and lookups share the read lock. Parsing works on a
 * copy taken out of the table.
 */
#include "front_end_registry.h"

#include "language_for_path.h"

#include <QHash>
#include <QReadWriteLock>

namespace quorvane {

namespace {

struct Registry
{
    QReadWriteLock lock;
    QHash<QString, FrontEndParser> parsers;
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

void registerFrontEnd(const QString &language, FrontEndParser parser)
{
    Registry &r = registry();
    QWriteLocker locker(&r.lock);
    if (parser)
        r.parsers.insert(language, std::move(parser));
    else
        r.parsers.remove(language);
}

void unregisterFrontEnd(const QString &language)
{
    registerFrontEnd(language, {});
}

bool hasFrontEnd(const QString &language)
{
    Registry &r = registry();
    QReadLocker locker(&r.lock);
    return r.parsers.contains(language);
}

std::optional<UsirNode> parseSourceToUsir(const QString &language, const QString &source)
{
    if (!isSemanticLanguage(language))
        return std::nullopt;
    FrontEndParser parser;
    {
        Registry &r = registry();
        QReadLocker locker(&r.lock);
        // Copied so that the lock is released before parsing: a slow parser then holds up no
        // registration, and replacing it leaves this run intact.
        parser = r.parsers.value(language);
    }
    if (!parser)
        return std::nullopt;
    try {
        return parser(source);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace quorvane
