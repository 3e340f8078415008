/*
 * Converts diff profiles to and from JSON, and to and from the options a diff runs with. Storing
 * goes through toJson into one compact array; loading parses that array and hands each element to
 * fromJson, where one bad element throws and abandons the whole list. The export text is built
 * from the same objects but laid out by hand, because the library's compact form has no spaces or
 * line breaks.
 */
#include "app/core/diff_profile.h"

#include <stdexcept>

namespace quorvane {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

QString textMember(const json &object, const char *key)
{
    // A member that is present but null does not count as absent: get throws type_error for it
    // instead of giving the empty string.
    const auto found = object.find(key);
    return found == object.end() ? QString() : QString::fromStdString(found->get<std::string>());
}

bool boolMember(const json &object, const char *key, bool fallback)
{
    const auto found = object.find(key);
    return found == object.end() ? fallback : found->get<bool>();
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

std::string encode(const ordered_json &value)
{
    // The indent of -1 keeps the text on one line, and false leaves non-ASCII characters
    // unescaped. The replace handler writes U+FFFD for invalid UTF-8, where the default handler
    // would throw.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

json parseList(const QByteArray &text)
{
    // Empty or malformed text throws parse_error here, before the list check is reached.
    json document = json::parse(text.constData(), text.constData() + text.size());
    if (!document.is_array())
        throw std::runtime_error("not a JSON list");
    return document;
}

} // namespace

DiffProfile DiffProfile::fromJson(const json &object)
{
    if (!object.is_object())
        throw std::runtime_error("profile is not an object");
    DiffProfile profile;
    profile.id = textMember(object, "id");
    profile.name = textMember(object, "name");
    profile.ignoreCase = boolMember(object, "ignoreCase", false);
    profile.ignoreLineEndings = boolMember(object, "ignoreLineEndings", false);
    profile.ignoreTrailingWhitespace = boolMember(object, "ignoreTrailingWhitespace", false);
    profile.ignoreAllWhitespace = boolMember(object, "ignoreAllWhitespace", false);
    profile.diffAlgorithm = diffAlgorithmFromName(textMember(object, "diffAlgorithm"))
                                .value_or(DiffAlgorithm::histogram);
    profile.detectMoves = boolMember(object, "detectMoves", true);
    profile.ignorePatterns = textMember(object, "ignorePatterns");
    return profile;
}

DiffProfile DiffProfile::fromOptions(const QString &id, const QString &name,
                                     const DiffOptions &options)
{
    // A setting added to the profile has to be copied here and in toDiffOptions, fromJson and
    // toJson; where it is left out, its value is silently lost.
    DiffProfile profile;
    profile.id = id;
    profile.name = name;
    profile.ignoreCase = options.ignoreCase;
    profile.ignoreLineEndings = options.ignoreLineEndings;
    profile.ignoreTrailingWhitespace = options.ignoreTrailingWhitespace;
    profile.ignoreAllWhitespace = options.ignoreAllWhitespace;
    profile.diffAlgorithm = options.algorithm;
    profile.detectMoves = options.detectMoves;
    profile.ignorePatterns = options.ignorePatterns;
    return profile;
}

ordered_json DiffProfile::toJson() const
{
    // ordered_json keeps the order of the assignments below, which is then the member order of
    // both the stored and the exported text; plain json would sort by name.
    ordered_json object = ordered_json::object();
    object["id"] = utf8(id);
    object["name"] = utf8(name);
    object["ignoreCase"] = ignoreCase;
    object["ignoreLineEndings"] = ignoreLineEndings;
    object["ignoreTrailingWhitespace"] = ignoreTrailingWhitespace;
    object["ignoreAllWhitespace"] = ignoreAllWhitespace;
    object["diffAlgorithm"] = utf8(diffAlgorithmName(diffAlgorithm));
    object["detectMoves"] = detectMoves;
    object["ignorePatterns"] = utf8(ignorePatterns);
    return object;
}

DiffOptions DiffProfile::toDiffOptions() const
{
    DiffOptions options;
    options.ignoreCase = ignoreCase;
    options.ignoreLineEndings = ignoreLineEndings;
    options.ignoreTrailingWhitespace = ignoreTrailingWhitespace;
    options.ignoreAllWhitespace = ignoreAllWhitespace;
    options.algorithm = diffAlgorithm;
    options.detectMoves = detectMoves;
    options.ignorePatterns = ignorePatterns;
    return options;
}

QString diffProfilesToStoredJson(const QList<DiffProfile> &profiles)
{
    // Made an array explicitly so that an empty list is stored as "[]"; a default value would be
    // written as null, which parseList rejects.
    ordered_json array = ordered_json::array();
    for (const DiffProfile &profile : profiles)
        array.push_back(profile.toJson());
    return QString::fromStdString(encode(array));
}

QList<DiffProfile> diffProfilesFromStoredJson(const QString &text)
{
    const json document = parseList(text.toUtf8());
    QList<DiffProfile> profiles;
    for (const json &element : document)
        profiles.append(DiffProfile::fromJson(element));
    return profiles;
}

QByteArray diffProfilesExportText(const QList<DiffProfile> &profiles)
{
    std::string text = "[";
    bool firstProfile = true;
    for (const DiffProfile &profile : profiles) {
        if (!firstProfile)
            text += ",\n";
        firstProfile = false;
        text += "{";
        bool firstMember = true;
        const ordered_json object = profile.toJson();
        for (const auto &[key, value] : object.items()) {
            if (!firstMember)
                text += ", ";
            firstMember = false;
            // The key goes through encode as a string value to get its quotes and escapes: id with
            // the value p1 becomes "id": "p1".
            text += encode(ordered_json(key)) + ": " + encode(value);
        }
        text += "}";
    }
    text += "]";
    return QByteArray::fromStdString(text);
}

QString profileExportPathWithExtension(const QString &path)
{
    // The comparison is case sensitive, so "a.JSON" becomes "a.JSON.json".
    return path.endsWith(QLatin1String(".json")) ? path : path + QStringLiteral(".json");
}

} // namespace quorvane
