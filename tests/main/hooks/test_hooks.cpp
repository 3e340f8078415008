// Hooks of the test program only: tests/main build the windowed module a second
// time with this file, beside a copy of the executable, so that process tests can
// drive the real program while build/quorvane and its modules carry none of it.
//   QUORVANE_TEST_DRIVER=stdin     the windowed program reads commands for its merge
//                                  screen from standard input, one a line:
//     wait [N]                 nothing but the wait for a loaded merge screen (and
//                              for N merge screens in all)
//     resolve left|right|both  settle every unresolved conflict of the shown merge
//     key SEQUENCE             a key press on the merge screen ("key Ctrl+S")
//     close                    close the window, as the user would
//     shown CLASS              wait for a shown widget of that class
//                              ("shown quorvane::BinaryCompareView"); any screen
//     answer discard|save      press "Discard all" or "Save all" in the open prompt
//   Each command waits for a merge screen that has finished loading (close and shown
//   do not; answer waits for its prompt instead), then runs and answers "done COMMAND" on
//   standard output.
//   QUORVANE_TEST_AGREEMENT=NAME   the button of that object name is pressed once it
//                                  is shown (the licence page's answers).
#include "views/text/merge_view.h"
#include "views/text/merge_view_state.h"

#include "app/ui/home_window_dialog.h"
#include "l10n/app_localizations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace quorvane {

namespace {

class MergeTestDriver : public QObject
{
public:
    explicit MergeTestDriver(QObject *parent)
        : QObject(parent)
        , m_input(new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this))
        , m_poll(new QTimer(this))
    {
        connect(m_input, &QSocketNotifier::activated, this, [this] { readInput(); });
        m_poll->setInterval(50);
        connect(m_poll, &QTimer::timeout, this, [this] { step(); });
        m_poll->start();
    }

private:
    void readInput()
    {
        char chunk[512];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            m_input->setEnabled(false);
            return;
        }
        m_buffer.append(chunk, int(n));
        for (qsizetype end = m_buffer.indexOf('\n'); end >= 0; end = m_buffer.indexOf('\n')) {
            const QString line = QString::fromUtf8(m_buffer.left(end)).trimmed();
            m_buffer.remove(0, end + 1);
            if (!line.isEmpty())
                m_commands.append(line);
        }
        step();
    }

    static MergeView *shownMergeView()
    {
        for (QWidget *widget : QApplication::allWidgets())
            if (auto *view = qobject_cast<MergeView *>(widget); view && view->isVisible())
                return view;
        return nullptr;
    }

    static bool shownWidgetOfClass(const QString &className)
    {
        for (QWidget *widget : QApplication::allWidgets())
            if (widget->isVisible() &&
                QLatin1String(widget->metaObject()->className()) == className)
                return true;
        return false;
    }

    static int mergeViewCount()
    {
        int count = 0;
        for (QWidget *widget : QApplication::allWidgets())
            count += qobject_cast<MergeView *>(widget) != nullptr;
        return count;
    }

    static bool loaded(const MergeView *view)
    {
        return view && !view->state().loading() &&
               (!view->state().rows().isEmpty() || view->state().errorText());
    }

    void step()
    {
        if (m_commands.isEmpty())
            return;
        const QString command = m_commands.first();
        const QString verb = command.section(QLatin1Char(' '), 0, 0);
        const QString argument = command.section(QLatin1Char(' '), 1);
        MergeView *view = shownMergeView();
        if (verb == QLatin1String("close")) {
            m_commands.removeFirst();
            answer(command);
            if (QWidget *window = view ? view->window() : QApplication::activeWindow())
                window->close();
            else
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (top->isVisible())
                        top->close();
            return;
        }
        if (verb == QLatin1String("shown")) {
            if (!shownWidgetOfClass(argument))
                return;
            m_commands.removeFirst();
            answer(command);
            return;
        }
        if (verb == QLatin1String("answer")) {
            if (!answerPrompt(argument))
                return; // the prompt is not up yet
            m_commands.removeFirst();
            answer(command);
            return;
        }
        if (!loaded(view))
            return;
        if (verb == QLatin1String("wait") && mergeViewCount() < std::max(1, argument.toInt()))
            return;
        m_commands.removeFirst();
        // "wait" asks for nothing but the loaded screen.
        if (verb == QLatin1String("resolve"))
            resolveAll(*view, argument);
        else if (verb == QLatin1String("key"))
            press(*view, argument);
        answer(command);
    }

    // Presses a button of the open prompt by its label: "discard" or "save".
    static bool answerPrompt(const QString &choice)
    {
        const AppLocalizations &l = AppLocalizations::current();
        const QString label = choice == QLatin1String("save") ? l.saveAll() : l.discardAll();
        for (QWidget *widget : QApplication::allWidgets()) {
            auto *dialog = qobject_cast<OverlayDialog *>(widget);
            if (!dialog || !dialog->isOpen())
                continue;
            for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
                if (button->text() == label) {
                    button->click();
                    return true;
                }
        }
        return false;
    }

    static void resolveAll(MergeView &view, const QString &side)
    {
        const AcceptMode mode = side == QLatin1String("right")  ? AcceptMode::right
                                : side == QLatin1String("both") ? AcceptMode::bothLeftFirst
                                                                : AcceptMode::left;
        QList<int> chunks;
        for (const MergeRow &row : view.state().rows())
            if (row.state == ThreeWayStatus::conflict && !row.resolvedLines && row.chunk &&
                !chunks.contains(*row.chunk))
                chunks.append(*row.chunk);
        for (int chunk : chunks)
            view.state().applyResolution(chunk, mode);
    }

    static void press(MergeView &view, const QString &sequence)
    {
        const QKeySequence keys(sequence);
        if (keys.isEmpty())
            return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        const int combined = keys[0].toCombined();
#else
        const int combined = keys[0];
#endif
        const auto modifiers = Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask);
        const int key = combined & ~int(Qt::KeyboardModifierMask);
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&view, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(&view, &up);
    }

    static void answer(const QString &command)
    {
        std::fprintf(stdout, "done %s\n", command.toUtf8().constData());
        std::fflush(stdout);
    }

    QSocketNotifier *m_input;
    QTimer *m_poll;
    QByteArray m_buffer;
    QStringList m_commands;
};

// Presses the named button once it is shown, then goes away.
class ButtonPresser : public QObject
{
public:
    ButtonPresser(QString name, QObject *parent)
        : QObject(parent)
        , m_name(std::move(name))
    {
        auto *poll = new QTimer(this);
        poll->setInterval(20);
        connect(poll, &QTimer::timeout, this, [this] {
            for (QWidget *widget : QApplication::allWidgets()) {
                auto *button = qobject_cast<QAbstractButton *>(widget);
                if (button && button->objectName() == m_name && button->isVisible()) {
                    deleteLater();
                    QTimer::singleShot(0, button, &QAbstractButton::click);
                    return;
                }
            }
        });
        poll->start();
    }

private:
    QString m_name;
};

} // namespace

// Runs with every application object; a hand-off's short-lived core application
// gets nothing, the window's gets the hooks the environment asks for.
void startTestHooks()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    if (qEnvironmentVariable("QUORVANE_TEST_DRIVER") == QLatin1String("stdin"))
        new MergeTestDriver(qApp);
    const QString press = qEnvironmentVariable("QUORVANE_TEST_AGREEMENT");
    if (!press.isEmpty())
        new ButtonPresser(press, qApp);
}

Q_COREAPP_STARTUP_FUNCTION(startTestHooks)

} // namespace quorvane
