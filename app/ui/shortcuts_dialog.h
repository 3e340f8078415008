#pragma once

#include "app/ui/home_window_dialog.h"

#include <QVector>

namespace quorvane {

struct ShortcutRow
{
    QString action;
    QString keys;
};

// The rows of the shortcuts dialog, in order (fixed English texts).
const QVector<ShortcutRow> &shortcutRows();

// Lists the program's keyboard shortcuts. Stateless: one instance serves every opening.
class ShortcutsDialog : public OverlayDialog
{
    Q_OBJECT
public:
    explicit ShortcutsDialog(QWidget *parent = nullptr);
    void retranslate();

private:
    QLabel *m_title;
    PlainTextButton *m_close;
};

// Shows the shortcuts dialog over the window of `context` and returns it. The
// same instance is shown again at every opening.
ShortcutsDialog *showShortcutsDialog(QWidget *context);

} // namespace quorvane
