#pragma once

#include <QString>
#include <stdexcept>

namespace quorvane {

// Base of every error type of the program. Each concrete type carries its own
// kind enumeration; the base keeps the printable form "Type(kind, message)".
class QuorvaneError : public std::runtime_error
{
public:
    QuorvaneError(QString typeName, QString kindName, QString message)
        : std::runtime_error((typeName + QLatin1Char('(') + kindName + QStringLiteral(", ") +
                              message + QLatin1Char(')'))
                                 .toStdString())
        , m_typeName(std::move(typeName))
        , m_kindName(std::move(kindName))
        , m_message(std::move(message))
    {
    }

    const QString &typeName() const { return m_typeName; }
    const QString &kindName() const { return m_kindName; }
    const QString &message() const { return m_message; }
    QString toString() const { return QString::fromStdString(what()); }

protected:
    // For families whose printed form is fixed elsewhere (the PDF reader prints
    // "Type: message"): the caller hands over the whole text of what().
    QuorvaneError(QString typeName, QString kindName, QString message, const QString &text)
        : std::runtime_error(text.toStdString())
        , m_typeName(std::move(typeName))
        , m_kindName(std::move(kindName))
        , m_message(std::move(message))
    {
    }

private:
    QString m_typeName;
    QString m_kindName;
    QString m_message;
};

// Helper for concrete error types: KindEnum is an enum class, kindName maps it.
template <typename Derived, typename KindEnum> class KindedError : public QuorvaneError
{
public:
    KindedError(const char *typeName, KindEnum kind, const QString &message,
                const QString &kindText)
        : QuorvaneError(QString::fromLatin1(typeName), kindText, message)
        , m_kind(kind)
    {
    }
    KindEnum kind() const { return m_kind; }

private:
    KindEnum m_kind;
};

} // namespace quorvane
