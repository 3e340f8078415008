/*
 * Reads a command line against a table of options and prints the help listing from the same table.
 * parse() copies the defaults, walks the arguments once, then turns to environment variables for
 * value options still without a value; values from either source go through store(), which splits
 * and checks them. Given values and defaults are kept apart, so value() can prefer the former.
 * Unknown options and missing, surplus or disallowed values end the whole parse with a
 * CliParseError.
 */
#include "app/core/headless_options.h"

#include <QStringBuilder>

namespace quorvane {

namespace {

constexpr int helpColumn = 38;

QString optionLabel(const CliOption &option)
{
    // Both prefixes are eight characters long, so the long names line up whether or not there is a
    // short form.
    QString label = option.abbreviation.isNull()
                        ? QStringLiteral("      --")
                        : QStringLiteral("  -") + option.abbreviation + QStringLiteral(", --");
    label += option.name;
    if (option.kind != CliOptionKind::flag)
        label += QStringLiteral(" <") +
                 (option.valueName.isEmpty() ? QStringLiteral("value") : option.valueName) +
                 QLatin1Char('>');
    return label;
}

// Writes label and text in two columns; the text's own line breaks continue in
// the second column, and a label too wide for the first column gets a line of
// its own.
void appendColumns(QString &out, const QString &label, const QString &text)
{
    out += label;
    const QStringList lines = text.split(QLatin1Char('\n'));
    int column = label.size();
    for (const QString &line : lines) {
        // At least two spaces part label and text: a label of 36 characters still fits (36 + 2 =
        // 38), one of 37 pushes the text to the next line. This also keeps the space count below
        // from going negative.
        if (column + 2 > helpColumn) {
            out += QLatin1Char('\n');
            column = 0;
        }
        out += QString(helpColumn - column, QLatin1Char(' ')) + line + QLatin1Char('\n');
        column = 0;
    }
}

} // namespace

std::optional<QString> CliArguments::value(const QString &name) const
{
    const auto it = m_values.constFind(name);
    // A single option holds one value here, a multiple one all of them in the order given.
    // Defaults are found only through this method; values() gives an empty list for an option
    // without a value.
    if (it != m_values.constEnd() && !it->isEmpty())
        return it->last();
    const auto def = m_defaults.constFind(name);
    if (def != m_defaults.constEnd())
        return *def;
    return std::nullopt;
}

CliOptionParser::CliOptionParser(QList<CliOption> options)
    : m_options(std::move(options))
{
}

// Matches the exact name, case included. The pointer leads into m_options, so it is good only as
// long as the parser lives.
const CliOption *CliOptionParser::findLong(const QString &name) const
{
    for (const CliOption &option : m_options)
        if (option.name == name)
            return &option;
    return nullptr;
}

const CliOption *CliOptionParser::findShort(QChar abbreviation) const
{
    for (const CliOption &option : m_options)
        if (!option.abbreviation.isNull() && option.abbreviation == abbreviation)
            return &option;
    return nullptr;
}

// With splitCommas "a,b" becomes two entries, and empty pieces are kept, so "a,,b" gives three. A
// refused piece throws after earlier ones were stored, but parse() then discards its result with
// them.
void CliOptionParser::store(CliArguments &result, const CliOption &option,
                            const QString &value) const
{
    const QStringList pieces = option.kind == CliOptionKind::multiple && option.splitCommas
                                   ? value.split(QLatin1Char(','))
                                   : QStringList{value};
    for (const QString &piece : pieces) {
        if (!option.allowed.isEmpty()) {
            QStringList names;
            bool ok = false;
            for (const CliAllowedValue &allowed : option.allowed) {
                names << allowed.value;
                ok = ok || allowed.value == piece;
            }
            if (!ok)
                throw CliParseError(CliParseErrorKind::notAllowed,
                                    QStringLiteral("\"%1\" is not an allowed value for option "
                                                   "\"--%2\" (allowed: %3).")
                                        .arg(piece, option.name, names.join(QStringLiteral(", "))));
        }
        // Looked up only after the check, because operator[] creates the list.
        QStringList &values = result.m_values[option.name];
        if (option.kind == CliOptionKind::single)
            values = QStringList{piece};
        else
            values.append(piece);
    }
}

CliArguments CliOptionParser::parse(const QStringList &arguments,
                                    const QProcessEnvironment &environment) const
{
    CliArguments result;
    // Defaults stay out of m_values, because the environment step below takes an entry there as a
    // sign that the option was given.
    for (const CliOption &option : m_options)
        if (option.defaultValue)
            result.m_defaults.insert(option.name, *option.defaultValue);

    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--")) {
            result.m_positional += arguments.mid(i + 1);
            break;
        }
        if (argument.startsWith(QLatin1String("--"))) {
            const int equals = argument.indexOf(QLatin1Char('='));
            // For "--name=value" equals is 6, so four characters from index 2 make the name. Only
            // the first '=' separates: "--name=a=b" has the value "a=b".
            const QString name = argument.mid(2, equals < 0 ? -1 : equals - 2);
            const CliOption *option = findLong(name);
            if (!option)
                throw CliParseError(CliParseErrorKind::unknownOption,
                                    QStringLiteral("Unknown option \"--%1\".").arg(name));
            if (option->kind == CliOptionKind::flag) {
                if (equals >= 0)
                    throw CliParseError(
                        CliParseErrorKind::unexpectedValue,
                        QStringLiteral("Option \"--%1\" takes no value.").arg(option->name));
                result.m_flags.insert(option->name);
            } else if (equals >= 0) {
                store(result, *option, argument.mid(equals + 1));
            } else if (i + 1 < arguments.size()) {
                // The next argument is the value even if it starts with dashes; ++i keeps the loop
                // from reading it again.
                store(result, *option, arguments.at(++i));
            } else {
                throw CliParseError(
                    CliParseErrorKind::missingValue,
                    QStringLiteral("Option \"--%1\" needs a value.").arg(option->name));
            }
            continue;
        }
        // A lone "-" fails the size test and becomes a positional argument.
        if (argument.size() > 1 && argument.startsWith(QLatin1Char('-'))) {
            // Short options: flags may be grouped; a value option takes the rest
            // of the argument, or else the next argument.
            for (int k = 1; k < argument.size(); ++k) {
                // For "-hofile", with h a flag and o taking a value, k = 1 sets h and k = 2 stores
                // "file" for o.
                const CliOption *option = findShort(argument.at(k));
                if (!option)
                    throw CliParseError(
                        CliParseErrorKind::unknownOption,
                        QStringLiteral("Unknown option \"-%1\".").arg(argument.at(k)));
                if (option->kind == CliOptionKind::flag) {
                    result.m_flags.insert(option->name);
                    continue;
                }
                if (k + 1 < argument.size())
                    store(result, *option, argument.mid(k + 1));
                else if (i + 1 < arguments.size())
                    store(result, *option, arguments.at(++i));
                else
                    throw CliParseError(
                        CliParseErrorKind::missingValue,
                        QStringLiteral("Option \"-%1\" needs a value.").arg(option->abbreviation));
                // The rest of the argument was the value; going on would read its characters as
                // options.
                break;
            }
            continue;
        }
        result.m_positional.append(argument);
    }
    // Runs after the arguments so that they take precedence. An empty variable counts as unset,
    // and a value found here lands in m_values and so overrides the default.
    for (const CliOption &option : m_options) {
        if (option.environmentVariable.isEmpty() || option.kind == CliOptionKind::flag ||
            result.m_values.contains(option.name))
            continue;
        const QString value = environment.value(option.environmentVariable);
        if (!value.isEmpty())
            store(result, option, value);
    }
    return result;
}

QString CliOptionParser::usage() const
{
    QString out;
    for (const CliOption &option : m_options) {
        if (option.hidden)
            continue;
        QString help = option.help;
        // Options with a fixed list of values mark their default there with '*' instead.
        if (option.defaultValue && option.allowed.isEmpty())
            help += QStringLiteral(" (defaults to \"%1\")").arg(*option.defaultValue);
        appendColumns(out, optionLabel(option), help);
        if (option.allowed.isEmpty())
            continue;
        int width = 0;
        for (const CliAllowedValue &allowed : option.allowed)
            width = std::max(width, int(allowed.value.size()));
        for (const CliAllowedValue &allowed : option.allowed) {
            const bool isDefault = option.defaultValue && *option.defaultValue == allowed.value;
            QString label = QString(helpColumn + 2, QLatin1Char(' ')) +
                            (isDefault ? QLatin1Char('*') : QLatin1Char(' ')) + allowed.value;
            // Pads to the widest value plus two: beside "summary" (7), "json" gets 3 + 2 = 5
            // spaces, so the help texts line up.
            label += QString(width - allowed.value.size() + 2, QLatin1Char(' '));
            out += label + allowed.help + QLatin1Char('\n');
        }
    }
    return out;
}

} // namespace quorvane
