/*
 * Shows and edits the path of one source: a local file or folder, a remote location or the
 * clipboard. Changes of path, edit mark, language, palette and remote state all end in refresh(),
 * which sets the child widgets from the members and the current fetch state. Input from the field,
 * the pickers and the history menu goes the other way, through submitPath() to the onSubmit
 * callback; m_path itself changes only in setPath(). The callback may destroy the bar, so code
 * that runs after it must not touch members unchecked.
 */
#include "app/ui/source_header_bar.h"

#include "app/core/app_settings.h"
#include "app/core/app_state.h"
#include "app/core/path_classification.h"
#include "app/ui/app_palette.h"
#include "app/ui/ellipsis_text.h"
#include "app/ui/progress_panel.h"
#include "app/ui/remote_window_parts.h"
#include "app/ui/snack_bar.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "platform/launcher.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// One picker shared by all bars and by pickLocalFile(). It is returned as a mutable reference so
// that setFilePicker() can replace it; an empty result means that nothing was chosen.
SourceHeaderBar::PathPicker &filePicker()
{
    static SourceHeaderBar::PathPicker picker = [](QWidget *parent, const QString &start) {
        return QFileDialog::getOpenFileName(parent, QString(), start);
    };
    return picker;
}

SourceHeaderBar::PathPicker &folderPicker()
{
    static SourceHeaderBar::PathPicker picker = [](QWidget *parent, const QString &start) {
        return QFileDialog::getExistingDirectory(parent, QString(), start);
    };
    return picker;
}

// Shared in the same way as the pickers, and replaced through setEditorLauncher().
SourceHeaderBar::EditorLauncher &editorLauncher()
{
    static SourceHeaderBar::EditorLauncher launcher = &openWithExternalEditor;
    return launcher;
}

// The boxed path: the window background, a frame in the state's colour (accent while the
// field inside has the focus) and the click that starts editing.
class PathBox : public QWidget
{
public:
    explicit PathBox(QWidget *parent)
        : QWidget(parent)
    {
    }
    QColor frame;
    // While set, the accent colour is used and `frame` is ignored.
    bool focusFrame = false;
    std::function<void()> onTap;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &pal = AppPalette::of(palette());
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The rectangle is inset by half the pen width, 0.75 for the focus frame and 0.5
        // otherwise, so the whole stroke stays inside the widget.
        const qreal w = focusFrame ? 1.5 : 1.0;
        p.setPen(QPen(focusFrame ? pal.accent : frame, w));
        p.setBrush(pal.background);
        p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), 3, 3);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A press that is released outside the box does not count as a click.
        if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && onTap)
            onTap();
        // Runs after the callback, so onTap must not delete the box.
        QWidget::mouseReleaseEvent(event);
    }
};

// The bar row's own fill and its bottom line.
class BarRow : public QWidget
{
public:
    explicit BarRow(QWidget *parent)
        : QWidget(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &pal = AppPalette::of(palette());
        QPainter p(this);
        p.fillRect(rect(), pal.deepBackground);
        p.fillRect(QRect(0, height() - 1, width(), 1), pal.border);
    }
};

// Backdrop of the row that holds the fetch message and the retry button.
class ErrorRow : public QWidget
{
public:
    explicit ErrorRow(QWidget *parent)
        : QWidget(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The dark fill is translucent: lay it over the bar's own background.
        p.fillRect(rect(), AppPalette::of(palette()).deepBackground);
        p.fillRect(rect(), AppPalette::of(palette()).removedFill);
    }
};

// The side's label on an accent-coloured box. It paints the text itself instead of leaving it to
// QLabel, in black whatever the theme.
class SideChip : public QLabel
{
public:
    SideChip(const QString &text, QWidget *parent)
        : QLabel(text, parent)
    {
        setFont(elementFont(10, QFont::Bold, 0.5));
        setContentsMargins(7, 2, 7, 2);
        setAlignment(Qt::AlignCenter);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppPalette::of(palette()).accent);
        p.drawRoundedRect(QRectF(rect()), 3, 3);
        p.setPen(Qt::black);
        p.setFont(font());
        p.drawText(contentsRect(), Qt::AlignCenter, text());
    }
};

} // namespace

// Lets code outside the bar ask for a file through the same replaceable picker.
QString pickLocalFile(QWidget *parent, const QString &startFolder)
{
    return filePicker()(parent, startFolder);
}

QString pickLocalFolder(QWidget *parent, const QString &startFolder)
{
    return folderPicker()(parent, startFolder);
}

// Turns a fetch state into the text of the error row. An empty result means there is nothing to
// tell: no error kind, a directory or a cancelled fetch.
QString remoteFetchErrorText(const RemoteFetchState &state)
{
    // A fetched side whose credential or trusted host was not kept on the device.
    if (state.phase == RemoteFetchPhase::success)
        return state.errorMessage;
    if (!state.errorKind)
        return QString();
    // There is no widget to take the language from here, so the current one is used.
    const AppLocalizations &l10n = AppLocalizations::current();
    switch (*state.errorKind) {
    case RemoteFetchErrorKind::notFound:
        // Only HTTP speaks in status codes; the other protocols keep their own words.
        if (state.httpStatus || state.errorMessage.isEmpty())
            return l10n.notFoundWithCode(state.httpStatus.value_or(404));
        return state.errorMessage;
    case RemoteFetchErrorKind::unauthorized:
        return l10n.authenticationFailed();
    case RemoteFetchErrorKind::connectionRefused:
        return l10n.connectionRefused();
    case RemoteFetchErrorKind::hostKeyMismatch:
        // The message names the key expected and the key offered.
        if (state.errorMessage.isEmpty())
            return l10n.hostKeyMismatch();
        return l10n.hostKeyMismatch() + QStringLiteral(": ") + state.errorMessage;
    case RemoteFetchErrorKind::tlsUntrusted:
        return l10n.certificateNotTrusted();
    case RemoteFetchErrorKind::timeout:
        return l10n.requestTimedOut();
    case RemoteFetchErrorKind::tooLarge:
        return l10n.remoteFileTooLarge();
    case RemoteFetchErrorKind::unknown:
        return l10n.fetchFailed(state.errorMessage);
    case RemoteFetchErrorKind::isDirectory:
    case RemoteFetchErrorKind::cancelled:
        return QString();
    }
    return QString();
}

// --- HeaderIconButton ---

HeaderIconButton::HeaderIconButton(char32_t icon, const QString &tooltip, QWidget *parent,
                                   std::optional<QColor> color)
    : HoverButton(parent)
    , m_icon(icon)
    , m_color(color)
{
    setToolTip(tooltip);
    setFixedSize(25, 25);
}

void HeaderIconButton::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::of(palette());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hovered()) {
        p.setPen(QPen(pal.border, 1));
        p.setBrush(pal.surfaceRaised);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
    // Hovering overrides the button's own colour; without one the icon is muted.
    const QColor color = hovered() ? pal.accent : m_color.value_or(pal.mutedText);
    paintIcon(p, QRectF(rect()), m_icon, 15, color);
}

// --- HeaderBadge ---

HeaderBadge::HeaderBadge(std::optional<char32_t> icon, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// An icon makes the badge 13 pixels wider, so the layout has to ask for the size again.
void HeaderBadge::setIcon(std::optional<char32_t> icon)
{
    m_icon = icon;
    updateGeometry();
    update();
}

void HeaderBadge::setText(const QString &text)
{
    m_text = text;
    updateGeometry();
    update();
}

QSize HeaderBadge::sizeHint() const
{
    const QFontMetrics fm(elementFont(9, QFont::Bold, 0.5));
    // 10 pixels of icon and a gap of 3. A text 40 wide and 11 high gives 65 by 15 with an icon and
    // 52 by 15 without.
    const int iconPart = m_icon ? 10 + 3 : 0;
    return QSize(6 + iconPart + fm.horizontalAdvance(m_text) + 6,
                 2 + qMax(fm.height(), m_icon ? 10 : 0) + 2);
}

void HeaderBadge::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::of(palette());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(fadedColor(pal.accent, 0.45), 1));
    p.setBrush(fadedColor(pal.accent, 0.12));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    qreal x = 6;
    if (m_icon) {
        paintIcon(p, QRectF(x, 0, 10, height()), *m_icon, 10, pal.accent);
        // Has to equal the icon part in sizeHint(), or the text would run out of its space.
        x += 13;
    }
    p.setFont(elementFont(9, QFont::Bold, 0.5));
    p.setPen(pal.accent);
    p.drawText(QRectF(x, 0, width() - x - 6, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

// --- SourceHeaderBar ---

void SourceHeaderBar::setFilePicker(PathPicker picker)
{
    // Takes effect for every bar at its next browse. The picker is called without a check, so it
    // must not be empty: calling an empty std::function throws.
    filePicker() = std::move(picker);
}

void SourceHeaderBar::setFolderPicker(PathPicker picker)
{
    // The same rule as for the file picker: shared by all bars and never empty.
    folderPicker() = std::move(picker);
}

void SourceHeaderBar::setEditorLauncher(EditorLauncher launcher)
{
    // Also shared by all bars and called unchecked.
    editorLauncher() = std::move(launcher);
}

// Stacks three rows: the 40-pixel bar, the progress line and the error row. All parts are created
// once, and refresh() later shows or hides them. The service pointers may be null; each use checks
// for that.
SourceHeaderBar::SourceHeaderBar(const QString &label, bool folderMode,
                                 const HeaderBarServices &services, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_folderMode(folderMode)
    , m_services(services)
{
    setObjectName(QStringLiteral("sourceHeaderBar_") + label);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_barRow = new BarRow(this);
    m_barRow->setFixedHeight(40);
    auto *row = new QHBoxLayout(m_barRow);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(0);
    m_chip = new SideChip(label, m_barRow);
    row->addWidget(m_chip, 0, Qt::AlignVCenter);
    row->addSpacing(8);

    m_clipboardLabel = new QLabel(QStringLiteral("<clipboard>"), m_barRow);
    // Keeps the angle brackets from being read as a markup tag.
    m_clipboardLabel->setTextFormat(Qt::PlainText);
    QFont clipFont = monoFont(12);
    clipFont.setItalic(true);
    m_clipboardLabel->setFont(clipFont);
    row->addWidget(m_clipboardLabel, 1);

    auto *box = new PathBox(m_barRow);
    box->setCursor(Qt::IBeamCursor);
    // The label and this box share one place in the row; refresh() shows one of the two.
    box->onTap = [this] { startEditing(); };
    m_pathBox = box;
    auto *boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(8, 7, 8, 7);
    boxLayout->setSpacing(0);
    m_pathText = new EllipsisText(box);
    // Lets clicks on the text reach the box below, whose onTap starts the editing.
    m_pathText->setAttribute(Qt::WA_TransparentForMouseEvents);
    boxLayout->addWidget(m_pathText, 1, Qt::AlignVCenter);
    m_field = new BareLineEdit(monoFont(12), box);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->hide();
    // eventFilter() learns from this when the field gains or loses the focus, which is how an edit
    // ends.
    m_field->installEventFilter(this);
    boxLayout->addWidget(m_field, 1);
    row->addWidget(box, 1);
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        const QString t = m_field->text().trimmed();
        // onSubmit and the fetch can both lead to this bar being deleted, so the guard is checked
        // after each of them.
        const QPointer<SourceHeaderBar> guard(this);
        submitPath(t);
        if (!guard)
            return;
        // In file mode the Return key also starts the fetch of a remote location. In folder mode
        // the path is only submitted.
        if (!m_folderMode && isRemoteLocation(t))
            fetch(t);
        if (guard)
            m_field->clearFocus();
    });

    m_badge = new HeaderBadge(std::nullopt, m_barRow);
    row->addSpacing(6);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);

    m_actions = new QWidget(m_barRow);
    auto *actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(6, 0, 0, 0);
    actions->setSpacing(4);
    m_historyButton = new HeaderIconButton(icons::history, QString(), m_actions);
    connect(m_historyButton, &QAbstractButton::clicked, this, &SourceHeaderBar::showHistoryMenu);
    actions->addWidget(m_historyButton);
    m_watchButton = new HeaderIconButton(icons::visibility, QString(), m_actions);
    // m_path is read at the click, not when the connection is made.
    connect(m_watchButton, &QAbstractButton::clicked, this, [this] { toggleWatch(m_path); });
    actions->addWidget(m_watchButton);
    m_actionButton = new HeaderIconButton(icons::folderOpen, QString(), m_actions);
    connect(m_actionButton, &QAbstractButton::clicked, this, [this] {
        // Follows the value refresh() stored with the icon. Fetch and refetch do the same work and
        // differ in icon and tooltip.
        switch (m_action) {
        case Action::browse:
            browseLocalPath();
            break;
        case Action::cancel:
            if (m_services.remote)
                m_services.remote->cancelFetch(m_path);
            break;
        case Action::refetch:
        case Action::fetch:
            fetch(m_path);
            break;
        case Action::none:
            break;
        }
    });
    actions->addWidget(m_actionButton);
    row->addWidget(m_actions, 0, Qt::AlignVCenter);
    column->addWidget(m_barRow);

    m_progress = new ThinProgressBar(this);
    column->addWidget(m_progress);

    m_errorRow = new ErrorRow(this);
    auto *errors = new QHBoxLayout(m_errorRow);
    errors->setContentsMargins(12, 4, 8, 4);
    errors->setSpacing(0);
    m_errorIcon =
        new QLabel(QString(QChar(static_cast<char16_t>(icons::errorOutline))), m_errorRow);
    m_errorIcon->setFont(glyphFont(14));
    errors->addWidget(m_errorIcon);
    errors->addSpacing(6);
    m_errorLabel = new QLabel(m_errorRow);
    m_errorLabel->setFont(elementFont(11));
    // Markup characters in a fetch message are shown as written.
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    errors->addWidget(m_errorLabel, 1);
    errors->addSpacing(8);
    m_retryButton = new PlainTextButton(QString(), m_errorRow);
    connect(m_retryButton, &QAbstractButton::clicked, this, [this] { fetch(m_path); });
    errors->addWidget(m_retryButton);
    column->addWidget(m_errorRow);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The signal is not filtered by path here: each bar simply reads the state of its own path
    // again.
    if (m_services.remote)
        connect(m_services.remote, &RemoteSourceAccess::changed, this, &SourceHeaderBar::refresh);
    connect(&LocalizationScope::instance(), &LocalizationScope::localeChanged, this,
            &SourceHeaderBar::retranslate);
    // Fills in the texts and calls refresh(), which touches nearly every widget above, so it has
    // to stay at the end.
    retranslate();
}

bool SourceHeaderBar::isRemote() const
{
    return isRemoteLocation(m_path);
}

// Answers idle for a local path or when there is no remote service, so callers can read the phase
// without checking either.
RemoteFetchState SourceHeaderBar::currentState() const
{
    if (!isRemote() || !m_services.remote)
        return RemoteFetchState::idleState();
    return m_services.remote->fetchStateOf(m_path);
}

// Follows the same rule as the frame colour set in refresh().
QColor SourceHeaderBar::frameColor() const
{
    const AppPalette &pal = AppPalette::of(palette());
    return currentState().phase == RemoteFetchPhase::error ? pal.removedStrong : pal.border;
}

void SourceHeaderBar::setPath(const QString &path)
{
    if (path == m_path)
        return;
    m_path = path;
    // Text being typed is not overwritten by a path that arrives from outside.
    if (!m_editing)
        m_field->setText(path);
    refresh();
}

void SourceHeaderBar::setEdited(bool edited)
{
    if (edited == m_edited)
        return;
    m_edited = edited;
    refresh();
}

void SourceHeaderBar::retranslate()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    m_pathText->setPlaceholder(l10n.enterPath());
    m_field->setPlaceholderText(l10n.enterPath());
    m_historyButton->setToolTip(l10n.recentPaths());
    m_retryButton->setText(l10n.retry());
    // The translated label may differ in width, so the layout has to measure the button again.
    m_retryButton->updateGeometry();
    // The badge, the watch button and the action button take their translated texts there.
    refresh();
}

// Brings all child widgets in line with the members and the fetch state. It works everything out
// afresh, so it can be called at any time and any number of times. Anything new that is shown
// should be derived here too, so that a change from any source reaches it.
void SourceHeaderBar::refresh()
{
    const AppPalette &pal = AppPalette::of(palette());
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const bool remote = isRemote();
    const bool clipboard = m_path == clipboardPath;
    const RemoteFetchState state = currentState();

    setTextColor(m_clipboardLabel, pal.dimText);
    m_pathText->setStyle({monoFont(12), pal.primaryText});
    m_pathText->setPlaceholderStyle(TextStyle{monoFont(12), pal.dimText});
    m_pathText->setText(m_path);
    m_field->setColors(pal.primaryText, pal.dimText);

    m_clipboardLabel->setVisible(clipboard);
    m_pathBox->setVisible(!clipboard);
    m_pathText->setVisible(!m_editing);
    m_field->setVisible(m_editing);
    // The cast holds because the constructor stores a PathBox in m_pathBox.
    auto *box = static_cast<PathBox *>(m_pathBox);
    box->frame = state.phase == RemoteFetchPhase::error ? pal.removedStrong : pal.border;
    // Needs both conditions: right after startEditing() the field is visible but does not have the
    // focus yet.
    box->focusFrame = m_editing && m_field->hasFocus();
    box->setCursor(m_editing ? Qt::ArrowCursor : Qt::IBeamCursor);
    box->update();

    // The badge: fetched remote sides say so; local sides with unsaved edits say that.
    if (remote && state.phase == RemoteFetchPhase::success) {
        m_badge->setIcon(icons::cloud);
        m_badge->setText(l10n.remote().toUpper());
        m_badge->show();
    } else if (!remote && m_edited) {
        // An edited remote side does not get this badge, in whatever phase its fetch is.
        m_badge->setIcon(std::nullopt);
        m_badge->setText(l10n.modifiedLabel());
        m_badge->show();
    } else {
        m_badge->hide();
    }

    // Hides the history, watch and action buttons together, as a clipboard side has no path to act
    // on.
    m_actions->setVisible(!clipboard);
    const bool fetched = remote && state.phase == RemoteFetchPhase::success;
    m_watchButton->setVisible(fetched);
    if (fetched) {
        const bool watched = m_services.remote && m_services.remote->isWatching(m_path);
        m_watchButton->setToolTip(watched ? l10n.watchingClickToStop() : l10n.watchChanges());
        m_watchButton->setIcon(watched ? icons::visibility : icons::visibilityOff);
        // Without a colour the button falls back to its muted default.
        m_watchButton->setColor(watched ? std::optional<QColor>(pal.accent) : std::nullopt);
    }
    // Each branch sets m_action together with its icon and tooltip; they have to change together,
    // or a click would do something other than what is shown.
    if (!remote) {
        m_action = Action::browse;
        m_actionButton->setIcon(m_folderMode ? icons::folderOpen : icons::insertDriveFile);
        m_actionButton->setToolTip(m_folderMode ? l10n.browseDirectory() : l10n.browseFile());
    } else if (state.phase == RemoteFetchPhase::fetching) {
        m_action = Action::cancel;
        m_actionButton->setIcon(icons::close);
        m_actionButton->setToolTip(l10n.cancel());
    } else if (state.phase == RemoteFetchPhase::success) {
        m_action = Action::refetch;
        m_actionButton->setIcon(icons::sync);
        m_actionButton->setToolTip(l10n.refetchRemoteSource());
    } else {
        // A failed fetch ends up here as well, so this button can start it again just like the
        // retry button.
        m_action = Action::fetch;
        m_actionButton->setIcon(icons::cloudDownload);
        m_actionButton->setToolTip(l10n.fetchRemoteSource());
    }
    if (clipboard)
        m_action = Action::none;

    const bool fetching = remote && state.phase == RemoteFetchPhase::fetching;
    m_progress->setVisible(fetching);
    m_progress->setColors(pal.accent, pal.deepBackground);
    // A progress of 0 is passed on as unknown rather than as an empty bar; 0.4 is passed on as
    // 0.4.
    m_progress->setValue(state.progress > 0 ? std::optional<double>(state.progress) : std::nullopt);

    // A successful fetch that carries a message opens the row too, and remoteFetchErrorText() then
    // returns that message unchanged.
    const bool failed = remote && (state.phase == RemoteFetchPhase::error ||
                                   (fetched && !state.errorMessage.isEmpty()));
    m_errorRow->setVisible(failed);
    if (failed) {
        m_errorLabel->setText(remoteFetchErrorText(state));
        setTextColor(m_errorLabel, pal.removedText);
        setTextColor(m_errorIcon, pal.removedText);
        m_retryButton->setColor(pal.accent);
    }
}

// The common way out for a path from the field, a picker or the history. Empty text still reaches
// onSubmit, as it clears the side, but is not added to the history.
void SourceHeaderBar::submitPath(const QString &text)
{
    const QString t = text.trimmed();
    const QPointer<SourceHeaderBar> guard(this);
    // Copied before the callback, which may delete the bar along with m_services. The history
    // entry is then written without touching any member.
    AppState *state = m_services.appState;
    if (onSubmit)
        onSubmit(t);
    if (!t.isEmpty() && state)
        state->addPathHistory(t);
    Q_UNUSED(guard);
}

// Does nothing without a remote service. The bar is passed on as the place over which credentials
// are asked for.
void SourceHeaderBar::fetch(const QString &path)
{
    if (m_services.remote)
        m_services.remote->fetchSide(path, credentialPromptOver(this));
}

void SourceHeaderBar::toggleWatch(const QString &path)
{
    if (!m_services.remote)
        return;
    // Without settings the interval is 60 seconds. The button is not updated here; its look
    // changes at the next refresh(), such as one set off by the service's changed signal.
    if (m_services.remote->isWatching(path))
        m_services.remote->stopWatch(path);
    else
        m_services.remote->startWatch(
            path, m_services.settings ? m_services.settings->remoteWatchIntervalSeconds() : 60);
}

void SourceHeaderBar::browseLocalPath()
{
    QString chosen;
    if (m_folderMode) {
        // Folder mode starts in the current path itself. File mode starts in the folder around it,
        // so /home/u/a.txt opens /home/u.
        chosen = folderPicker()(this, m_path);
    } else {
        const QString start = m_path.isEmpty() ? QString() : QFileInfo(m_path).absolutePath();
        chosen = filePicker()(this, start);
    }
    // An empty choice leaves the path as it is. Qt's dialogs return forward slashes, so on Windows
    // C:/a/b is submitted with backslashes.
    if (!chosen.isEmpty())
        submitPath(QDir::toNativeSeparators(chosen));
}

void SourceHeaderBar::startEditing()
{
    if (m_editing)
        return;
    // Set before refresh(), which swaps the path text for the field; a hidden field could not take
    // the focus.
    m_editing = true;
    refresh();
    // The click that led here is still being handled by the box, so the focus is moved on the next
    // turn of the event loop. The edit may have ended by then, hence the second check.
    QTimer::singleShot(0, this, [this] {
        if (!m_editing)
            return;
        m_field->setFocus(Qt::MouseFocusReason);
        m_field->setCursorPosition(m_field->text().size());
        m_field->deselect();
        // The field has the focus now, so the box can get its accent frame.
        refresh();
    });
}

// Ends the edit and submits what the field holds, even if it is unchanged; nothing is discarded
// here.
void SourceHeaderBar::stopEditing()
{
    if (!m_editing)
        return;
    // Cleared before submitting: if onSubmit calls setPath(), the field takes over the new path
    // only while no edit is going on. Submitting comes last because the bar may be gone
    // afterwards.
    m_editing = false;
    refresh();
    submitPath(m_field->text());
}

bool SourceHeaderBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field) {
        if (event->type() == QEvent::FocusOut) {
            // A menu of the field itself takes the focus only for a moment.
            auto *focus = static_cast<QFocusEvent *>(event);
            // Neither does the window losing its activation: the user comes back to the field.
            if (focus->reason() != Qt::PopupFocusReason &&
                focus->reason() != Qt::ActiveWindowFocusReason)
                QTimer::singleShot(0, this, [this] {
                    // The focus may have returned to the field by the next turn, and then the edit
                    // simply goes on.
                    if (!m_field->hasFocus())
                        stopEditing();
                });
        } else if (event->type() == QEvent::FocusIn) {
            // Updates the frame, also when the user comes back from another window.
            refresh();
        }
    }
    // The field's events are only observed here; the base class decides whether they are passed
    // on.
    return QWidget::eventFilter(watched, event);
}

QMenu *SourceHeaderBar::buildHistoryMenu()
{
    const AppPalette &pal = AppPalette::of(palette());
    auto *menu = new QMenu(this);
    // The menu deletes itself when it closes, so each opening builds a new one from the current
    // history and palette.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFont(elementFont(12));
    // HexArgb writes colours as #AARRGGBB, which style sheets understand, so translucent palette
    // colours keep their alpha.
    menu->setStyleSheet(
        QStringLiteral("QMenu { background: %1; border: 1px solid %2; }"
                       "QMenu::item { min-height: 48px; max-height: 48px; padding: 0 16px; "
                       "color: %3; }"
                       "QMenu::item:selected { background: %4; }"
                       "QMenu::item:disabled { color: %5; }")
            .arg(pal.surface.name(QColor::HexArgb), pal.border.name(QColor::HexArgb),
                 pal.primaryText.name(QColor::HexArgb), pal.surfaceRaised.name(QColor::HexArgb),
                 pal.dimText.name(QColor::HexArgb)));
    const QStringList entries =
        m_services.appState ? m_services.appState->pathHistory() : QStringList();
    if (entries.isEmpty()) {
        QAction *none = menu->addAction(AppLocalizations::of(this).noRecentPaths());
        none->setEnabled(false);
        return menu;
    }
    const QFontMetrics fm(menu->font());
    // A bar 500 wide leaves 468 pixels for an entry; a bar 150 wide still gets 200.
    const int maxText = qMax(200, width() - 32);
    for (const QString &entry : entries) {
        QAction *action = menu->addAction(fm.elidedText(entry, Qt::ElideRight, maxText));
        // The visible text may be cut, so the full path is kept in the data and the tooltip, and
        // the handler below submits the full path as well. Unlike the Return key, choosing a
        // remote entry does not start a fetch here.
        action->setData(entry);
        action->setToolTip(entry);
        connect(action, &QAction::triggered, this, [this, entry] { submitPath(entry); });
    }
    return menu;
}

void SourceHeaderBar::showHistoryMenu()
{
    QMenu *menu = buildHistoryMenu();
    // Opens just below the button and returns at once, without waiting for a choice.
    menu->popup(m_historyButton->mapToGlobal(QPoint(0, m_historyButton->height())));
}

QMenu *SourceHeaderBar::buildContextMenu()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *copy = menu->addAction(l10n.copyPathToClipboard());
    QAction *editor = menu->addAction(l10n.openInExternalEditor());
    // The chosen action runs once the menu has closed.
    connect(copy, &QAction::triggered, this,
            [this] { QTimer::singleShot(0, this, &SourceHeaderBar::copyPath); });
    connect(editor, &QAction::triggered, this,
            [this] { QTimer::singleShot(0, this, &SourceHeaderBar::openInExternalEditor); });
    return menu;
}

void SourceHeaderBar::contextMenuEvent(QContextMenuEvent *event)
{
    // With no path there is nothing to copy or open, so the event gets the default treatment.
    if (m_path.isEmpty()) {
        QWidget::contextMenuEvent(event);
        return;
    }
    buildContextMenu()->popup(event->globalPos());
    event->accept();
}

void SourceHeaderBar::copyPath()
{
    QGuiApplication::clipboard()->setText(m_path);
    showSnackBar(this, AppLocalizations::of(this).pathCopied(), 1500);
}

void SourceHeaderBar::openInExternalEditor()
{
    const QString editor = m_services.settings ? m_services.settings->externalEditor() : QString();
    // The answer arrives once the editor has ended, and only while the bar still exists.
    editorLauncher()(m_path, editor, this, [this](std::optional<QString> error) {
        // No value means there is nothing to report, so a message appears only after a failure and
        // stays for 4 seconds.
        if (error)
            showSnackBar(this, AppLocalizations::of(this).failedToOpenInExternalEditor(*error),
                         4000);
    });
}

void SourceHeaderBar::changeEvent(QEvent *event)
{
    // Labels, field and buttons hold copies of palette colours, which refresh() has to hand out
    // again. The painted rows read the palette themselves.
    if (event->type() == QEvent::PaletteChange)
        refresh();
    QWidget::changeEvent(event);
}

} // namespace quorvane
