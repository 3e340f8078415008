// Turns the message catalogue's source table into the message ids, the typed
// accessors of AppLocalizations and the per-language text tables. Every text is
// checked here, so a catalogue that would misbehave at run time fails the build:
// each message must have all seven languages, well-formed texts, and use exactly
// the parameters its header declares.
//
// Source table format:
//   # comment
//   [key]                      a message without parameters
//   [key name:text count:int]  parameters in call order; types text, int, compact
//   de = Text                  one line per language; "\n" is a line break
//   alias otherKey = key       a second accessor name for the same message

#include "l10n/message_pattern.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>
#include <map>
#include <set>

namespace {

using quorvane::PatternPiece;

const QStringList kLanguages = {QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("es"),
                                QStringLiteral("fr"), QStringLiteral("ja"), QStringLiteral("pt"),
                                QStringLiteral("zh")};

struct Param
{
    QString name;
    QString type; // "text", "int" or "compact"
};

// One [key] block of the table. params keeps the header's order, which becomes the accessor's
// argument order. texts may lack languages until checkMessage() has run; from then on a lookup
// with any entry of kLanguages succeeds.
struct Message
{
    QString key;
    std::vector<Param> params;
    std::map<QString, QString> texts; // language -> text
    // Line of the [key] header; checks made after the whole table is read report this one, even
    // when a single language's text is at fault.
    int line = 0;
};

// The target is kept as written and resolved only after the whole table is read, so an alias may
// stand before the message it names.
struct Alias
{
    QString name;
    QString target;
    int line = 0;
};

[[noreturn]] void die(const QString &file, int line, const QString &message)
{
    std::fprintf(stderr, "%s:%d: error: %s\n", qPrintable(file), line, qPrintable(message));
    std::exit(1);
}

// Besides language keywords the list holds signals, slots and emit, which Qt defines as macros: an
// accessor of that name would be replaced by the preprocessor wherever the Qt headers are
// included.
bool isCppKeyword(const QString &name)
{
    static const std::set<QString> keywords = {
        QStringLiteral("auto"),     QStringLiteral("export"),   QStringLiteral("delete"),
        QStringLiteral("default"),  QStringLiteral("new"),      QStringLiteral("this"),
        QStringLiteral("true"),     QStringLiteral("false"),    QStringLiteral("and"),
        QStringLiteral("or"),       QStringLiteral("not"),      QStringLiteral("xor"),
        QStringLiteral("class"),    QStringLiteral("enum"),     QStringLiteral("union"),
        QStringLiteral("struct"),   QStringLiteral("private"),  QStringLiteral("public"),
        QStringLiteral("template"), QStringLiteral("typename"), QStringLiteral("return"),
        QStringLiteral("switch"),   QStringLiteral("case"),     QStringLiteral("break"),
        QStringLiteral("continue"), QStringLiteral("do"),       QStringLiteral("for"),
        QStringLiteral("while"),    QStringLiteral("if"),       QStringLiteral("else"),
        QStringLiteral("try"),      QStringLiteral("catch"),    QStringLiteral("throw"),
        QStringLiteral("const"),    QStringLiteral("static"),   QStringLiteral("operator"),
        QStringLiteral("import"),   QStringLiteral("module"),   QStringLiteral("signals"),
        QStringLiteral("slots"),    QStringLiteral("emit"),     QStringLiteral("int"),
        QStringLiteral("char"),     QStringLiteral("bool"),     QStringLiteral("void"),
        QStringLiteral("goto"),     QStringLiteral("register"), QStringLiteral("friend"),
        QStringLiteral("virtual"),  QStringLiteral("inline"),   QStringLiteral("using"),
        QStringLiteral("namespace")};
    return keywords.count(name) > 0;
}

// The C++ name of an accessor: the key itself, with "_" appended when it is reserved.
QString accessorName(const QString &key)
{
    // For example "export" becomes "export_" and "title" stays as it is. Keys and alias names
    // cannot contain an underscore themselves, so the suffixed name never meets another accessor.
    return isCppKeyword(key) ? key + QLatin1Char('_') : key;
}

// Each escape is consumed as a pair, from left to right, so a doubled backslash followed by "n"
// yields one backslash and the letter n, not a line break. Unknown escapes are refused rather than
// passed through.
QString unescape(const QString &file, int line, const QString &raw)
{
    QString out;
    for (int i = 0; i < raw.size(); ++i) {
        if (raw[i] != QLatin1Char('\\')) {
            out += raw[i];
            continue;
        }
        // Has to come before the read below, which steps to the next character and would run past
        // the end of the text.
        if (i + 1 >= raw.size())
            die(file, line, QStringLiteral("text ends in a lone backslash"));
        const QChar next = raw[++i];
        if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        else
            die(file, line, QStringLiteral("unknown escape \\") + next);
    }
    return out;
}

// Writes a text as a char16_t literal for the tables, escaping again what unescape() resolved,
// plus the double quote. Other characters, accented letters and Japanese included, are copied as
// they are, so the compiler has to read the generated source as UTF-8.
QString cppStringLiteral(const QString &text)
{
    QString out = QStringLiteral("u\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('"'))
            out += QStringLiteral("\\\"");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    out += QLatin1Char('"');
    return out;
}

// Searches the pieces inside plural forms too, so a count that only appears in a plural nested
// within another plural's form is still found.
bool usesPluralOn(const std::vector<PatternPiece> &pieces, const QString &name)
{
    for (const PatternPiece &piece : pieces) {
        if (piece.kind == PatternPiece::Kind::plural && piece.text == name)
            return true;
        for (const PatternPiece::Form &form : piece.forms) {
            if (usesPluralOn(form.pieces, name))
                return true;
        }
    }
    return false;
}

// Checks every language for presence, then syntax, then parameters. The order matters: argument
// names are taken from the parse only once it is known to have no error.
void checkMessage(const QString &file, const Message &message)
{
    for (const QString &language : kLanguages) {
        const auto found = message.texts.find(language);
        if (found == message.texts.end())
            die(file, message.line, message.key + QStringLiteral(": no text for ") + language);
        // Parsed for checking only. The tables carry the text itself, not this result.
        const quorvane::ParsedPattern parsed = quorvane::parseMessagePattern(found->second);
        if (!parsed.error.isEmpty())
            die(file, message.line,
                message.key + QLatin1Char('/') + language + QStringLiteral(": ") + parsed.error);
        QStringList used = quorvane::patternArgumentNames(parsed.pieces);
        QStringList declared;
        for (const Param &param : message.params)
            declared.append(param.name);
        // Sorted because translations may use the parameters in a different order than the header.
        // What counts is that the names agree: with "name" and "count" declared, a text using only
        // "count" fails, and so does one using an undeclared "total". Declared names are unique,
        // so the lists must match in length as well.
        used.sort();
        declared.sort();
        if (used != declared)
            die(file, message.line,
                message.key + QLatin1Char('/') + language + QStringLiteral(" uses {") +
                    used.join(QStringLiteral(", ")) + QStringLiteral("} but declares {") +
                    declared.join(QStringLiteral(", ")) + QLatin1Char('}'));
        // Integer and compact parameters may both select a plural form. A MessageArg built from a
        // text leaves its number at 0, so a plural on it would have no real count to go by.
        for (const Param &param : message.params) {
            if (param.type == QLatin1String("text") && usesPluralOn(parsed.pieces, param.name))
                die(file, message.line,
                    message.key + QStringLiteral(": text parameter used as a count"));
        }
    }
}

struct Catalogue
{
    std::vector<Message> messages;
    std::vector<Alias> aliases;
};

// Reads the table in one pass and then checks it as a whole. A text line belongs to the latest
// [key] header above it; alias lines, comments and blank lines do not end that block.
Catalogue readCatalogue(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        die(path, 0, QStringLiteral("cannot open the catalogue"));
    const QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));

    // Applies to message keys and parameter names, which both end up as names in the generated
    // C++.
    static const QRegularExpression identifier(QStringLiteral("^[a-z][A-Za-z0-9]*$"));
    static const QRegularExpression header(QStringLiteral("^\\[([^\\]]+)\\]\\s*$"));
    // Needs exactly one space on each side of the "=". Everything after that is text, including
    // trailing blanks and further "=" signs; "de = " with nothing behind it gives an empty text,
    // which still counts as given.
    static const QRegularExpression textLine(QStringLiteral("^([a-z]{2}) = (.*)$"));
    static const QRegularExpression aliasLine(
        QStringLiteral("^alias ([A-Za-z0-9]+) = ([A-Za-z0-9]+)\\s*$"));

    Catalogue catalogue;
    std::set<QString> keys;
    for (int index = 0; index < lines.size(); ++index) {
        QString line = lines[index];
        // Lines are split at "\n" only, so a table saved with CRLF endings could otherwise carry a
        // carriage return into its texts.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const int lineNumber = index + 1;
        // A comment must have its "#" in the first column; an indented one falls through to the
        // error at the end of the loop.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (const auto match = aliasLine.match(line); match.hasMatch()) {
            catalogue.aliases.push_back({match.captured(1), match.captured(2), lineNumber});
            continue;
        }
        if (const auto match = header.match(line); match.hasMatch()) {
            const QStringList fields =
                match.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            Message message;
            // value(0) gives an empty string when the brackets hold only blanks, and the
            // identifier check below then refuses it.
            message.key = fields.value(0);
            message.line = lineNumber;
            if (!identifier.match(message.key).hasMatch())
                die(path, lineNumber, QStringLiteral("bad message key ") + message.key);
            if (!keys.insert(message.key).second)
                die(path, lineNumber, QStringLiteral("message given twice: ") + message.key);
            for (int f = 1; f < fields.size(); ++f) {
                const QStringList parts = fields[f].split(QLatin1Char(':'));
                // Splitting "count:int" gives exactly two parts; a bare "count" or "count:int:x"
                // gives one or three and is refused, as is a type outside the three listed.
                if (parts.size() != 2 || !identifier.match(parts[0]).hasMatch() ||
                    !QStringList{QStringLiteral("text"), QStringLiteral("int"),
                                 QStringLiteral("compact")}
                         .contains(parts[1]))
                    die(path, lineNumber, QStringLiteral("bad parameter ") + fields[f]);
                // Parameter names become the arguments of one C++ function, where the same name
                // twice would not compile.
                for (const Param &param : message.params) {
                    if (param.name == parts[0])
                        die(path, lineNumber, QStringLiteral("parameter given twice"));
                }
                message.params.push_back({parts[0], parts[1]});
            }
            catalogue.messages.push_back(std::move(message));
            continue;
        }
        if (const auto match = textLine.match(line); match.hasMatch()) {
            // Guards the back() call below, which is undefined on an empty vector.
            if (catalogue.messages.empty())
                die(path, lineNumber, QStringLiteral("text before the first message"));
            const QString language = match.captured(1);
            if (!kLanguages.contains(language))
                die(path, lineNumber, QStringLiteral("unknown language ") + language);
            Message &message = catalogue.messages.back();
            if (message.texts.count(language))
                die(path, lineNumber,
                    message.key + QStringLiteral(": ") + language + QStringLiteral(" given twice"));
            // Escapes are resolved here, so the pattern check later sees real line breaks instead
            // of backslash sequences.
            message.texts[language] = unescape(path, lineNumber, match.captured(2));
            continue;
        }
        // An unrecognised line is an error rather than being skipped, so a slip such as "de=Text"
        // is reported where it stands and not only as a missing language.
        die(path, lineNumber, QStringLiteral("cannot read this line"));
    }

    // Waits until the end of the table because a message is complete only when the next header or
    // the end of the file is reached.
    for (const Message &message : catalogue.messages)
        checkMessage(path, message);
    std::set<QString> accessors;
    for (const Message &message : catalogue.messages)
        accessors.insert(message.key);
    // Targets are looked up among the message keys alone, so an alias of an alias is refused.
    // Names are tested against keys and earlier aliases together, since all of them become members
    // of one class.
    for (const Alias &alias : catalogue.aliases) {
        if (!keys.count(alias.target))
            die(path, alias.line, QStringLiteral("alias of an unknown message ") + alias.target);
        if (!accessors.insert(alias.name).second)
            die(path, alias.line, QStringLiteral("alias name already in use: ") + alias.name);
    }
    return catalogue;
}

// The result ends in "&" or a space so that the parameter name can follow directly. Both integer
// types become qint64; the difference between them survives only in the ParamType of the tables.
QString cppParamType(const Param &param)
{
    return param.type == QLatin1String("text") ? QStringLiteral("const QString &")
                                               : QStringLiteral("qint64 ");
}

// Used for the declaration in the accessor list as well as the definition in the tables, which
// keeps the two identical. A header "[fileCount name:text count:int]" gives "const QString &name,
// qint64 count".
QString signature(const Message &message)
{
    QStringList parts;
    for (const Param &param : message.params)
        parts.append(cppParamType(param) + param.name);
    return parts.join(QStringLiteral(", "));
}

void writeFile(const QString &path, const QString &content)
{
    // Leave an unchanged file alone so a catalogue edit rebuilds only what it touches.
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content.toUtf8())
        return;
    // Some platforms refuse to replace a file that is still open.
    existing.close();
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
    // leaves the previous output intact.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(content.toUtf8()) < 0 || !out.commit())
        die(path, 0, QStringLiteral("cannot write the generated file"));
}

// The key must be one readCatalogue() has accepted; alias targets have been checked there, so the
// abort marks a broken precondition, not bad input. The reference points into the catalogue and
// lives as long as it does.
const Message &findMessage(const Catalogue &catalogue, const QString &key)
{
    for (const Message &message : catalogue.messages) {
        if (message.key == key)
            return message;
    }
    std::abort();
}

// Builds the three outputs in memory before writing any. The enumerators, the kMessages entries
// and the columns of kTexts all come from loops over the same message vector, which is what makes
// a MessageId usable as an index into both tables. Inserting a message shifts the ids after it, so
// the outputs belong together and must come from one run.
void generate(const Catalogue &catalogue, const QString &outDir)
{
    const QString banner =
        QStringLiteral("// Generated from l10n/catalogue.txt by quorvane_catalogue_generator; "
                       "edit the catalogue instead.\n");

    QString ids = banner + QStringLiteral("#pragma once\n\nnamespace quorvane {\n\n"
                                          "enum class MessageId : int {\n");
    for (const Message &message : catalogue.messages)
        ids += QStringLiteral("    ") + accessorName(message.key) + QStringLiteral(",\n");
    // The enumerators count up from 0 without gaps, so the number of messages is also the size of
    // the arrays indexed by them.
    ids += QStringLiteral("};\n\ninline constexpr int kMessageCount = ") +
           QString::number(catalogue.messages.size()) +
           QStringLiteral(";\n\n} // namespace quorvane\n");

    // A bare list of members without include guard or namespace, because app_localizations.h
    // includes it inside the class body. Constant messages are defined inline; those with
    // parameters are only declared here and get their bodies in catalogue_tables.cpp.
    QString accessors = banner;
    for (const Message &message : catalogue.messages) {
        const QString name = accessorName(message.key);
        if (message.params.empty())
            accessors += QStringLiteral("const QString &") + name +
                         QStringLiteral("() const { return constantText(MessageId::") + name +
                         QStringLiteral("); }\n");
        else
            accessors += QStringLiteral("QString ") + name + QLatin1Char('(') + signature(message) +
                         QStringLiteral(") const;\n");
    }
    accessors += QStringLiteral("// Further names under which screens know some messages.\n");
    // An alias forwards to its target's accessor and gets no MessageId of its own. "alias okButton
    // = ok" on a constant message becomes "const QString &okButton() const { return ok(); }".
    for (const Alias &alias : catalogue.aliases) {
        const Message &target = findMessage(catalogue, alias.target);
        QStringList args;
        for (const Param &param : target.params)
            args.append(param.name);
        if (target.params.empty())
            accessors += QStringLiteral("const QString &") + accessorName(alias.name) +
                         QStringLiteral("() const { return ") + accessorName(target.key) +
                         QStringLiteral("(); }\n");
        else
            accessors += QStringLiteral("QString ") + accessorName(alias.name) + QLatin1Char('(') +
                         signature(target) + QStringLiteral(") const { return ") +
                         accessorName(target.key) + QLatin1Char('(') +
                         args.join(QStringLiteral(", ")) + QStringLiteral("); }\n");
    }

    QString tables = banner + QStringLiteral("#include \"l10n/app_localizations.h\"\n"
                                             "#include \"l10n/catalogue_data.h\"\n\n"
                                             "namespace quorvane::catalogue {\n\nnamespace {\n\n");
    // Messages without parameters are skipped because C++ has no empty arrays; their kMessages
    // entry holds nullptr and 0 instead. The "params_" prefix already makes a valid name of a
    // reserved key, so the plain key is used.
    for (const Message &message : catalogue.messages) {
        if (message.params.empty())
            continue;
        tables +=
            QStringLiteral("const ParamSpec params_") + message.key + QStringLiteral("[] = {");
        QStringList specs;
        for (const Param &param : message.params) {
            const QString type = param.type == QLatin1String("text") ? QStringLiteral("text")
                                 : param.type == QLatin1String("int")
                                     ? QStringLiteral("integer")
                                     : QStringLiteral("compactInteger");
            specs.append(QStringLiteral("{\"") + param.name + QStringLiteral("\", ParamType::") +
                         type + QLatin1Char('}'));
        }
        tables += specs.join(QStringLiteral(", ")) + QStringLiteral("};\n");
    }
    tables +=
        QStringLiteral("\n} // namespace\n\nconst MessageSpec kMessages[kMessageCount] = {\n");
    // The string is the key as the catalogue spells it, without the "_" a reserved word gets in
    // C++.
    for (const Message &message : catalogue.messages) {
        if (message.params.empty())
            tables +=
                QStringLiteral("    {\"") + message.key + QStringLiteral("\", nullptr, 0},\n");
        else
            tables += QStringLiteral("    {\"") + message.key + QStringLiteral("\", params_") +
                      message.key + QStringLiteral(", ") + QString::number(message.params.size()) +
                      QStringLiteral("},\n");
    }
    tables +=
        QStringLiteral("};\n\nconst char16_t *const kTexts[kLanguageCount][kMessageCount] = {\n");
    // Languages outside, messages inside, matching kTexts[language][message]. at() finds every
    // entry because checkMessage() has insisted on all languages.
    for (const QString &language : kLanguages) {
        tables += QStringLiteral("    { // ") + language + QLatin1Char('\n');
        for (const Message &message : catalogue.messages)
            tables += QStringLiteral("        ") + cppStringLiteral(message.texts.at(language)) +
                      QStringLiteral(",\n");
        tables += QStringLiteral("    },\n");
    }
    tables += QStringLiteral("};\n\nconst AliasSpec kAliases[] = {\n");
    for (const Alias &alias : catalogue.aliases)
        tables += QStringLiteral("    {\"") + alias.name + QStringLiteral("\", MessageId::") +
                  accessorName(alias.target) + QStringLiteral("},\n");
    // An array of unknown size needs at least one initializer. kAliasCount is still written as 0,
    // so a loop bounded by it does not reach this filler.
    if (catalogue.aliases.empty())
        tables += QStringLiteral("    {nullptr, MessageId{}},\n");
    tables += QStringLiteral("};\n\nconst int kAliasCount = ") +
              QString::number(catalogue.aliases.size()) + QStringLiteral(";\n");
    tables += QStringLiteral("\n} // namespace quorvane::catalogue\n\nnamespace quorvane {\n\n");
    // Defines the accessors that were only declared in the list. Arguments are passed in header
    // order, the same order as the params_ array, so position n means the same parameter in both.
    // The fileCount example gives "formatMessage(MessageId::fileCount, {MessageArg(name),
    // MessageArg(count)})".
    for (const Message &message : catalogue.messages) {
        if (message.params.empty())
            continue;
        QStringList args;
        for (const Param &param : message.params)
            args.append(QStringLiteral("MessageArg(") + param.name + QLatin1Char(')'));
        tables += QStringLiteral("QString AppLocalizations::") + accessorName(message.key) +
                  QLatin1Char('(') + signature(message) +
                  QStringLiteral(") const\n{\n    return formatMessage(MessageId::") +
                  accessorName(message.key) + QStringLiteral(", {") +
                  args.join(QStringLiteral(", ")) + QStringLiteral("});\n}\n\n");
    }
    tables += QStringLiteral("} // namespace quorvane\n");

    // The result is not tested here; if the directory cannot be made, the first writeFile() stops
    // with an error.
    QDir().mkpath(outDir);
    writeFile(outDir + QStringLiteral("/message_id.h"), ids);
    writeFile(outDir + QStringLiteral("/app_localizations_accessors.inc"), accessors);
    writeFile(outDir + QStringLiteral("/catalogue_tables.cpp"), tables);
}

} // namespace

// Reading and checking finish before generate() starts, so a rejected catalogue leaves earlier
// outputs untouched. The exit status is 2 for wrong usage, 1 for any error reported through die()
// and 0 on success.
int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CATALOGUE OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const Catalogue catalogue = readCatalogue(QString::fromLocal8Bit(argv[1]));
    generate(catalogue, QString::fromLocal8Bit(argv[2]));
    return 0;
}
