#pragma once

#include <QDialog>
#include <functional>

class QWidget;

namespace quorvane {

// Tells the user that the two sides are identical: a short message normally, or with
// "--identical-popup" a modal dialog whose button ends the program with exit code 0.
void showIdenticalNotice(QWidget *context, bool identicalPopup);

// The dialog of the "--identical-popup" mode. It can only be left through its button.
class IdenticalDialog : public QDialog
{
    Q_OBJECT
public:
    explicit IdenticalDialog(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override {}
};

// How the dialog's button ends the program; tests replace it.
void setProgramExitHandler(std::function<void(int)> handler);
void exitProgram(int code);

} // namespace quorvane
