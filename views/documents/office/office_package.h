#pragma once

#include "engine/quorvane_error.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

class QXmlStreamReader;

namespace quorvane {

enum class OfficeErrorKind { unsupported, invalidArgument, format };

// A package or part that cannot be read. The message is what the screens show.
class OfficeError : public KindedError<OfficeError, OfficeErrorKind>
{
public:
    OfficeError(OfficeErrorKind kind, const QString &message);
};

// Caps on what one package may inflate to: a small file must not grow into
// gigabytes of memory.
struct PackageLimits
{
    qint64 maxEntryBytes = qint64(256) << 20;
    qint64 maxTotalBytes = qint64(512) << 20;
    int maxEntries = 100000;
};

// The parts of an Office Open XML package (a ZIP archive) read from memory.
// Only the entries the caller wants are inflated; names are kept as stored,
// and looked up with "\" read as "/" and case ignored.
class OfficePackage
{
public:
    // Throws OfficeError(unsupported) when the bytes are no ZIP archive and
    // OfficeError(format) when an entry breaks a cap or does not inflate.
    OfficePackage(const QByteArray &bytes, const std::function<bool(const QString &)> &wanted,
                  const PackageLimits &limits = {});

    // The entry names in archive order (also those not inflated).
    const QStringList &names() const { return m_names; }
    bool contains(const QString &name) const;
    // The inflated content of a wanted entry; none when absent or not wanted.
    std::optional<QByteArray> part(const QString &name) const;

    static QString lookupKey(const QString &name);

private:
    QStringList m_names;
    QHash<QString, QByteArray> m_parts;
};

// The text of an XML part: strict UTF-8 (a byte-order mark dropped); malformed
// input throws OfficeError(format).
QString decodePartText(const QByteArray &bytes, const QString &partName);

// Reads the next token, refusing document type declarations (no part of a
// package has one, and entities declared there could expand without bound).
// Returns false at the end of the document; throws OfficeError(format) on
// malformed XML.
bool nextXmlToken(QXmlStreamReader &reader, const QString &partName);

} // namespace quorvane
