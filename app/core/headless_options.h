#pragma once

#include "engine/quorvane_error.h"

#include <QHash>
#include <QList>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvane {

enum class CliOptionKind { flag, single, multiple };

struct CliAllowedValue
{
    QString value;
    QString help;
};

// One option of a command-line option table.
struct CliOption
{
    QString name;
    QChar abbreviation; // null when the option has no short form
    CliOptionKind kind = CliOptionKind::flag;
    QString help;
    QString valueName; // shown as <valueName>; "value" when empty
    std::optional<QString> defaultValue;
    QList<CliAllowedValue> allowed; // empty: any value
    bool hidden = false;            // accepted, not listed in the usage
    bool splitCommas = false;       // multiple: each value splits at commas
    // Read when the option is not given, so that a secret need not stand on the
    // command line, where the process list shows it to every user.
    QString environmentVariable;
};

enum class CliParseErrorKind { unknownOption, missingValue, unexpectedValue, notAllowed };

class CliParseError : public KindedError<CliParseError, CliParseErrorKind>
{
public:
    CliParseError(CliParseErrorKind kind, const QString &message)
        : KindedError("CliParseError", kind, message, QStringLiteral("parse"))
    {
    }
};

// The result of parsing: options by name, the rest as positional arguments.
class CliArguments
{
public:
    bool flag(const QString &name) const { return m_flags.contains(name); }
    // The value given last, else the option's default, else none.
    std::optional<QString> value(const QString &name) const;
    QStringList values(const QString &name) const { return m_values.value(name); }
    const QStringList &positional() const { return m_positional; }

private:
    friend class CliOptionParser;
    QSet<QString> m_flags;
    QHash<QString, QStringList> m_values;
    QHash<QString, QString> m_defaults;
    QStringList m_positional;
};

// Options may appear anywhere: "--name value", "--name=value", "-a value",
// "-avalue" and grouped short flags ("-hx"). "--" ends the options.
class CliOptionParser
{
public:
    explicit CliOptionParser(QList<CliOption> options);

    // Throws CliParseError. A value option that is absent takes a non-empty value
    // of its environment variable, read as if it had been given.
    CliArguments
    parse(const QStringList &arguments,
          const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment()) const;

    // The option listing: one block per listed option, allowed values below it.
    QString usage() const;

private:
    const CliOption *findLong(const QString &name) const;
    const CliOption *findShort(QChar abbreviation) const;
    void store(CliArguments &result, const CliOption &option, const QString &value) const;

    QList<CliOption> m_options;
};

} // namespace quorvane
