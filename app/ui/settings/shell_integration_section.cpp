/*
 * Registers and removes a shell extension DLL by running regsvr32 through an injected runner, and
 * offers both operations as two buttons with a status box below. A click enters run(), which marks
 * the section busy and calls one of the two free functions. Their callback leads to finish(),
 * which stores the outcome, and showState() turns the stored fields into what the widgets show. A
 * failure travels as an optional text; an empty optional means success. The message, the failed
 * flag and the last operation are kept so that the box can be redrawn after a language or theme
 * change.
 */
#include "app/ui/settings/shell_integration_section.h"

#include "app/ui/app_palette.h"
#include "app/ui/settings_elements.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace quorvane {

namespace {

const QString kRegsvr32 = QStringLiteral("regsvr32");

// The head ends inside an open bracket that is closed here: exit code 3 after "regsvr32 failed
// (exit " gives "regsvr32 failed (exit 3)." and then the error output on a new line. With no error
// output the trimming removes that line break.
QString failureText(const QString &head, const ProgramOutcome &outcome)
{
    // A program that never started has no exit code to quote, so the head is dropped and the start
    // error takes its place.
    if (!outcome.started)
        return QStringLiteral("regsvr32 could not be started: ") + outcome.startError;
    return (head + QString::number(outcome.exitCode) + QStringLiteral(").\n") +
            outcome.standardError)
        .trimmed();
}

void runRegsvr32(const QStringList &arguments, const QString &failureHead,
                 const ProgramRunner &runner, QObject *context, ShellExtensionDone done)
{
    // The lambda holds copies of the head and the callback, since the references passed in here
    // need not live until the program ends.
    runner(kRegsvr32, arguments, context, [failureHead, done](const ProgramOutcome &outcome) {
        // A crash counts as a failure even when its code reads 0.
        if (outcome.succeeded())
            done(std::nullopt);
        else
            done(failureText(failureHead, outcome));
    });
}

} // namespace

QString shellExtensionDllPath(const QString &exePath)
{
    // The later of the two separators ends the folder, so mixed paths work: in "C:/Apps\q.exe" the
    // cut is at 7, which gives the folder "C:/Apps" and the separator "\".
    const int cut = qMax(exePath.lastIndexOf(QLatin1Char('\\')), exePath.lastIndexOf('/'));
    const QString separator = cut >= 0 ? QString(exePath[cut]) : QStringLiteral("\\");
    // left() with a negative count returns the whole string, hence the lower bound of 0.
    return exePath.left(qMax(cut, 0)) + separator + QStringLiteral("quorvane_shell.dll");
}

QString runningExecutablePath()
{
    // Qt reports this path with forward slashes. The DLL path takes its separator from it, so
    // converting here also decides the form regsvr32 receives.
    return QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
}

void registerShellExtension(const QString &exePath, const ProgramRunner &runner, QObject *context,
                            ShellExtensionDone done)
{
    const QString dll = shellExtensionDllPath(exePath);
    // This outcome is reported before the function returns and without using the runner, so a
    // caller must be ready for `done` to run inside the call.
    if (!QFileInfo::exists(dll)) {
        done(QStringLiteral("quorvane_shell.dll not found at:\n") + dll +
             QStringLiteral("\n\nPlease build the application first."));
        return;
    }
    // With /s regsvr32 opens no message boxes, so the text built from its exit code is what tells
    // the user about a failure.
    runRegsvr32({QStringLiteral("/s"), dll}, QStringLiteral("regsvr32 failed (exit "), runner,
                context, std::move(done));
}

void unregisterShellExtension(const QString &exePath, const ProgramRunner &runner, QObject *context,
                              ShellExtensionDone done)
{
    const QString dll = shellExtensionDllPath(exePath);
    if (!QFileInfo::exists(dll)) {
        done(std::nullopt);
        return;
    }
    runRegsvr32({QStringLiteral("/u"), QStringLiteral("/s"), dll},
                QStringLiteral("regsvr32 /u failed (exit "), runner, context, std::move(done));
}

ShellIntegrationSection::ShellIntegrationSection(QWidget *parent, ProgramRunner runner,
                                                 QString exePath)
    : QWidget(parent)
    , m_runner(std::move(runner))
    , m_exePath(std::move(exePath))
    , m_description(new RoleLabel(QString(), &AppPalette::mutedText, 12))
    , m_register(new SettingsActionButton(QString(), settingsIcons::add))
    , m_remove(new SettingsActionButton(QString(), settingsIcons::remove, true))
    , m_status(new QLabel)
{
    setObjectName(QStringLiteral("shellIntegrationSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_description->setWordWrap(true);
    m_description->setLineHeight(1.5);
    column->addWidget(m_description);
    column->addSpacing(16);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_register);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    column->addLayout(buttons);
    m_status->setObjectName(QStringLiteral("shellIntegrationStatus"));
    m_status->setWordWrap(true);
    // The message can contain file paths and program output; plain text keeps Qt from interpreting
    // anything in them as markup.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->setFont(elementFont(11));
    // The 12 pixels above the box go with it.
    m_statusGap = new QWidget;
    m_statusGap->setFixedHeight(12);
    column->addWidget(m_statusGap);
    column->addWidget(m_status);
    connect(m_register, &QAbstractButton::clicked, this, [this] { run(Operation::registering); });
    connect(m_remove, &QAbstractButton::clicked, this, [this] { run(Operation::removing); });
    // The description and the buttons were created with empty texts and get their first ones here.
    retranslate();
    showState();
}

// Nothing in this class connects to a language change, so the owner has to call this after one.
void ShellIntegrationSection::retranslate()
{
    const AppLocalizations &l10n = AppLocalizations::current();
    m_description->setPlainText(l10n.contextMenuDescription());
    m_register->setText(l10n.registerContextMenu());
    m_remove->setText(l10n.removeContextMenu());
    m_register->updateGeometry();
    m_remove->updateGeometry();
    // A confirmation follows the language; failure texts are English only.
    if (m_message && !m_failed && m_lastOperation)
        m_message = *m_lastOperation == Operation::registering ? l10n.contextMenuRegistered()
                                                               : l10n.contextMenuRemoved();
    showState();
}

void ShellIntegrationSection::run(Operation operation)
{
    if (m_busy)
        return;
    // Busy must be set before the operation starts: a missing DLL calls finish() from within the
    // call, and setting the flag afterwards would leave both buttons disabled for good.
    m_busy = true;
    m_message.reset();
    showState();
    const QPointer<ShellIntegrationSection> self(this);
    auto done = [self, operation](const std::optional<QString> &failure) {
        // Leaving the page drops the result.
        if (self)
            self->finish(operation, failure);
    };
    if (operation == Operation::registering)
        registerShellExtension(m_exePath, m_runner, this, done);
    else
        unregisterShellExtension(m_exePath, m_runner, this, done);
}

void ShellIntegrationSection::finish(Operation operation, const std::optional<QString> &failure)
{
    const AppLocalizations &l10n = AppLocalizations::current();
    m_busy = false;
    m_failed = failure.has_value();
    // Remembered so that retranslate() can tell which confirmation to fetch in the new language.
    m_lastOperation = operation;
    if (failure)
        m_message = *failure;
    else
        m_message = operation == Operation::registering ? l10n.contextMenuRegistered()
                                                        : l10n.contextMenuRemoved();
    showState();
}

void ShellIntegrationSection::showState()
{
    m_register->setEnabled(!m_busy);
    m_remove->setEnabled(!m_busy);
    m_register->setBusy(m_busy);
    m_remove->setBusy(m_busy);
    m_status->setVisible(m_message.has_value());
    m_statusGap->setVisible(m_message.has_value());
    // The hidden box keeps its old text and colours; they are replaced before it is used again,
    // because a new message passes through the lines below.
    if (!m_message)
        return;
    const AppPalette &pal = paletteOf(this);
    const QColor fill = m_failed ? pal.removedFill : pal.addedFill;
    const QColor strong = m_failed ? pal.removedStrong : pal.addedStrong;
    const QColor text = m_failed ? pal.removedText : pal.addedText;
    m_status->setText(*m_message);
    // HexArgb writes the alpha too, so opaque red becomes "#ffff0000"; the default form of name()
    // would lose a translucent fill.
    m_status->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 4px;"
                       " color: %3; padding: 7px 10px; font-size: 11px; }")
            .arg(fill.name(QColor::HexArgb), strong.name(QColor::HexArgb),
                 text.name(QColor::HexArgb)));
}

void ShellIntegrationSection::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The box's colours are fixed in its style sheet and would stay those of the old theme. The
    // sheet is set on the child label, so restyling does not raise this event on the section
    // again.
    if (event->type() == QEvent::PaletteChange && m_message)
        showState();
}

} // namespace quorvane
