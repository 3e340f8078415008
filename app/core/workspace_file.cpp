/*
 * Turns the open tabs into a JSON document on disk and reads such documents back as tabs of plain
 * texts. Writing runs from writeWorkspaceFile through workspaceFileText to workspaceToJson;
 * reading runs from readWorkspaceFile to parseWorkspace, which checks the JSON type of each member
 * it uses. Writing and parsing report problems by throwing WorkspaceError, while readWorkspaceFile
 * answers with none for a file it cannot open or parse. The autosave functions use that same
 * reader to decide whether a file left behind can be offered.
 */
#include "app/core/workspace_file.h"

#include "engine/text_decoding.h"
#include "platform/file_owner.h"
#include "platform/user_runtime_folder.h"
#include "remote/base/location_secrets.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cmath>
#include <limits>

namespace quorvane {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// The paths of a tab go into the document through this function. A new path member has to do the
// same, or a remote location would be saved with its secrets.
std::string storedPath(const QString &path)
{
    return utf8(withoutLocationSecrets(path));
}

// Writes just the members that belong to the tab's kind; stringMember later reads the others as
// empty. The ordered object keeps the order of insertion, so "type" stays first in the file.
ordered_json tabToJson(const ComparisonTab &tab)
{
    ordered_json object = ordered_json::object();
    switch (tab.kind) {
    case TabKind::threeWay:
        object["type"] = "threeWay";
        object["leftPath"] = storedPath(tab.leftPath);
        object["rightPath"] = storedPath(tab.rightPath);
        object["basePath"] = storedPath(tab.basePath);
        object["outputPath"] = storedPath(tab.outputPath);
        break;
    case TabKind::git:
        object["type"] = "git";
        object["repoPath"] = storedPath(tab.repoPath);
        break;
    case TabKind::archive:
        object["type"] = "archive";
        object["leftArchivePath"] = storedPath(tab.leftArchivePath);
        object["rightArchivePath"] = storedPath(tab.rightArchivePath);
        break;
    case TabKind::comparison:
        object["type"] = utf8(comparisonTypeName(tab.type));
        object["leftPath"] = storedPath(tab.leftPath);
        object["rightPath"] = storedPath(tab.rightPath);
        break;
    }
    return object;
}

[[noreturn]] void formatError(const QString &message)
{
    throw WorkspaceError(WorkspaceErrorKind::format, message);
}

// A JSON number truncated towards zero and kept inside the int range.
qint64 truncatedNumber(const json &value)
{
    // Fractions are dropped, so a version of 1.9 counts as 1 and is accepted.
    const double number = std::trunc(value.get<double>());
    if (std::isnan(number))
        return 0;
    constexpr double limit = double(std::numeric_limits<int>::max());
    // Anything above the int range becomes 2147483648, one past the largest int. As a version it
    // is therefore still refused as too high; as activeIndex it is clamped by parseWorkspace.
    if (number > limit)
        return qint64(limit) + 1;
    if (number < -limit)
        return -qint64(limit);
    return qint64(number);
}

// Absent and null differ: an absent member reads as an empty text, while a null is not a string
// and throws.
QString stringMember(const json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return QString();
    if (!found->is_string())
        formatError(QStringLiteral("Tab member %1 is not a string").arg(QLatin1String(key)));
    return QString::fromStdString(found->get<std::string>());
}

WorkspaceTab parseTab(const json &object)
{
    if (!object.is_object())
        formatError(QStringLiteral("Workspace tab is not an object"));
    WorkspaceTab tab;
    // Asked first because stringMember would replace the default "file" with an empty text when
    // the member is absent. The text itself is not compared with the known types here.
    if (object.contains("type"))
        tab.type = stringMember(object, "type");
    tab.leftPath = stringMember(object, "leftPath");
    tab.rightPath = stringMember(object, "rightPath");
    tab.basePath = stringMember(object, "basePath");
    tab.outputPath = stringMember(object, "outputPath");
    tab.repoPath = stringMember(object, "repoPath");
    tab.leftArchivePath = stringMember(object, "leftArchivePath");
    tab.rightArchivePath = stringMember(object, "rightArchivePath");
    return tab;
}

} // namespace

ordered_json workspaceToJson(const QList<ComparisonTab> &tabs, int activeIndex,
                             const QDateTime &savedAt)
{
    ordered_json document = ordered_json::object();
    document["version"] = workspaceFormatVersion;
    // The text carries no offset from UTC, and parseWorkspace does not read it back.
    document["savedAt"] =
        utf8(savedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    document["activeIndex"] = activeIndex;
    ordered_json list = ordered_json::array();
    for (const ComparisonTab &tab : tabs)
        list.push_back(tabToJson(tab));
    document["tabs"] = std::move(list);
    return document;
}

QByteArray workspaceFileText(const QList<ComparisonTab> &tabs, int activeIndex,
                             const QDateTime &savedAt)
{
    // Indents by two spaces and leaves characters beyond ASCII unescaped. With the replace
    // handler, bytes that are not valid UTF-8 become replacement characters; the default handler
    // would throw.
    const std::string text = workspaceToJson(tabs, activeIndex, savedAt)
                                 .dump(2, ' ', false, json::error_handler_t::replace);
    return QByteArray::fromStdString(text);
}

QString workspacePathWithExtension(const QString &path)
{
    // The comparison is case-sensitive, so "a.QUORVANE" becomes "a.QUORVANE.quorvane".
    return path.endsWith(QLatin1String(workspaceExtension), Qt::CaseSensitive)
               ? path
               : path + QLatin1String(workspaceExtension);
}

QString writeWorkspaceFile(const QString &path, const QList<ComparisonTab> &tabs, int activeIndex,
                           const QDateTime &savedAt)
{
    const QString target = workspacePathWithExtension(path);
    // QSaveFile collects the data in a temporary file, and commit renames it over the target.
    // Leaving by an exception before that discards the temporary file.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        throw WorkspaceError(WorkspaceErrorKind::io, file.errorString());
    const QByteArray text = workspaceFileText(tabs, activeIndex, savedAt);
    if (file.write(text) != text.size() || !file.commit())
        throw WorkspaceError(WorkspaceErrorKind::io, file.errorString());
    // May differ from the path passed in, so callers should remember this one.
    return target;
}

// All members are optional: an empty object gives no tabs and activeIndex 0. One malformed tab
// rejects the whole document, since the exception leaves the loop.
Workspace parseWorkspace(const json &object)
{
    if (!object.is_object())
        formatError(QStringLiteral("Workspace is not an object"));
    Workspace workspace;
    if (const auto version = object.find("version"); version != object.end()) {
        if (!version->is_number())
            formatError(QStringLiteral("Workspace version is not a number"));
        const qint64 number = truncatedNumber(*version);
        // Just higher versions are refused; a missing, zero or negative one passes.
        if (number > workspaceFormatVersion)
            formatError(QStringLiteral("Unsupported workspace version %1 (max %2)")
                            .arg(number)
                            .arg(workspaceFormatVersion));
    }
    if (const auto active = object.find("activeIndex"); active != object.end()) {
        if (!active->is_number())
            formatError(QStringLiteral("Workspace activeIndex is not a number"));
        // The clamp makes the conversion to int well defined. The index is not compared with the
        // number of tabs and may be negative, so a caller must check it before using it.
        workspace.activeIndex =
            int(std::clamp<qint64>(truncatedNumber(*active), std::numeric_limits<int>::min(),
                                   std::numeric_limits<int>::max()));
    }
    if (const auto tabs = object.find("tabs"); tabs != object.end()) {
        if (!tabs->is_array())
            formatError(QStringLiteral("Workspace tabs is not a list"));
        for (const json &tab : *tabs)
            workspace.tabs.append(parseTab(tab));
    }
    return workspace;
}

std::optional<Workspace> readWorkspaceFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // The decoded text is not used further; the parser below works on the raw bytes.
    if (!decodeUtf8Strict(bytes))
        return std::nullopt;
    try {
        const json document = json::parse(bytes.constData(), bytes.constData() + bytes.size());
        if (!document.is_object())
            return std::nullopt;
        return parseWorkspace(document);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<QString> autosaveFilePath()
{
    const std::optional<QString> folder = userRuntimeFolder();
    if (!folder)
        return std::nullopt;
    return QDir(*folder).filePath(QStringLiteral("quorvane_autosave.quorvane"));
}

bool autosaveExists(const QString &path)
{
    // A folder of that name, or a file left at zero bytes, counts as no autosave.
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

bool autosaveOfferable(const QString &path)
{
    // The cheap tests come first, and ownership is settled before the content is read. The parsed
    // workspace is dropped, so restoring has to read the file again. A valid workspace without
    // tabs still counts.
    return autosaveExists(path) && isOwnedByCurrentUser(path) && readWorkspaceFile(path);
}

void clearAutosave(const QString &path)
{
    // A file that is already gone is no error, so clearing twice is harmless.
    if (!QFileInfo::exists(path))
        return;
    QFile file(path);
    if (!file.remove())
        throw WorkspaceError(WorkspaceErrorKind::io, file.errorString());
}

} // namespace quorvane
