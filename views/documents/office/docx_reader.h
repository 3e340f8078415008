#pragma once

#include "engine/diff_model.h"
#include "views/documents/office/office_package.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace quorvane {

// Whether a package entry is the main part of a Word document.
bool isDocumentXmlEntry(const QString &name);
[[noreturn]] void throwDocumentXmlNotFound();

// One line per paragraph of the main document part, each the joined texts of
// its own text elements; a paragraph inside a text box is a line of its own
// after its host. Throws OfficeError(format) on malformed XML.
QStringList extractDocxParagraphs(const QString &xml);

// The paragraph lines of a .docx file; none when it cannot be read.
std::optional<QStringList> readDocxParagraphs(const QString &path,
                                              const PackageLimits &limits = {});

struct WordCompareRequest
{
    QString leftPath;
    DiffOptions options;
    QString rightPath;
};

// The only error: a side that could not be read.
inline constexpr const char *failedToReadWordFiles = "failedToReadWordFiles";

struct WordCompareResult
{
    DiffRowList rows; // null on failure
    std::optional<QString> error;
};

// Reads both documents and compares their paragraph lines; for a worker.
WordCompareResult readDocxAndDiff(const WordCompareRequest &request);

} // namespace quorvane
