#pragma once

#include "engine/diff_model.h"

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

namespace quorvane {

// A named, stored set of ignore settings.
struct DiffProfile
{
    QString id;
    QString name;
    bool ignoreCase = false;
    bool ignoreLineEndings = false;
    bool ignoreTrailingWhitespace = false;
    bool ignoreAllWhitespace = false;
    DiffAlgorithm diffAlgorithm = DiffAlgorithm::histogram;
    bool detectMoves = true;
    QString ignorePatterns;

    // Absent members take their defaults; an unknown algorithm gives
    // histogram; a member of the wrong JSON type throws nlohmann's type_error.
    static DiffProfile fromJson(const nlohmann::json &object);
    // The profile's switches, algorithm, move detection and patterns.
    static DiffProfile fromOptions(const QString &id, const QString &name,
                                   const DiffOptions &options);

    nlohmann::ordered_json toJson() const;
    DiffOptions toDiffOptions() const;

    friend bool operator==(const DiffProfile &, const DiffProfile &) = default;
};

// The stored form: the compact JSON array of the profiles.
QString diffProfilesToStoredJson(const QList<DiffProfile> &profiles);
// Throws for a text that is not a JSON list of profile objects.
QList<DiffProfile> diffProfilesFromStoredJson(const QString &text);

// The export file: "[", one object per profile with ": " and ", " between
// members, objects joined by ",\n", "]"; no final line break.
QByteArray diffProfilesExportText(const QList<DiffProfile> &profiles);
// The path with ".json" appended unless it already ends in it.
QString profileExportPathWithExtension(const QString &path);

} // namespace quorvane
