#pragma once

#include "app/core/state_clock.h"
#include "engine/diff_model.h"

#include <QList>
#include <QString>

namespace quorvane {

// The text with "&", "<", ">" and the double quote written as entities.
QString escapeHtml(const QString &text);

// One self-contained page (inline style sheet, no scripts) listing every row
// of a comparison in a four-column table, each row classed by its status. Its
// look is fixed, whatever the application's theme. The labels lose any secret
// a remote location carries; the footer names the clock's local time.
QString buildHtmlReport(const QList<DiffRow> &rows, const QString &leftLabel,
                        const QString &rightLabel, const StateClock &clock = StateClock());

} // namespace quorvane
