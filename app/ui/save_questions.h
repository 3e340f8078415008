#pragma once

#include "app/core/text_document_save.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace quorvane {

// A file a save is about to write, with the lines it will write when the
// save keeps the file's encoding.
struct SaveTarget
{
    QString path;
    std::optional<QStringList> lines;
    std::optional<QString> chosenEncoding;
    // How the lines are written when the file does not exist yet.
    std::optional<TextFileFormat> newFileFormat;
};

// Asks, one question at a time over the window of context, before a save
// overwrites a read-only file or writes a file as UTF-8 because its encoding
// cannot hold the text. proceed runs once every answer lets the save go on,
// at once when there is nothing to ask; a cancelled question ends it all,
// nothing is written and declined runs.
void askBeforeSaving(QWidget *context, const QList<SaveTarget> &targets,
                     std::function<void()> proceed, std::function<void()> declined = {});

// Whether one of these questions is open over the window and not yet answered.
bool saveQuestionOpen(const QWidget *window);

} // namespace quorvane
