/*
 * Shows the bookmarks of both sides in an overlay and reports rename, remove, clear and jump
 * through the callbacks in its input. The panel edits its own copies of the two lists, calls the
 * callback, and then builds its whole content anew from those copies. m_renaming holds the index
 * and side of the entry being renamed and decides which entry is built as a text field. Rebuilds
 * after a click or Return are queued, because they discard the widget whose signal is still
 * running. Clearing and jumping close the panel instead of rebuilding it.
 */
#include "views/text/bookmarks_panel.h"

#include "app/ui/plain_text_button.h"
#include "l10n/app_localizations.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvane {

namespace {
constexpr int labelLimit = 48;
constexpr char32_t editIcon = 0xe3c9;
constexpr char32_t checkIcon = 0xe5ca;
constexpr int entryHeight = 40;

const AppLocalizations &l10n()
{
    return AppLocalizations::current();
}

// An icon of one colour, without a box.
class GlyphButton : public QAbstractButton
{
public:
    GlyphButton(char32_t icon, const QColor &colour, const QString &tooltip, QWidget *parent)
        : QAbstractButton(parent)
        , m_icon(icon)
        , m_colour(colour)
    {
        setToolTip(tooltip);
        setCursor(Qt::PointingHandCursor);
        // Without a focus policy a click leaves the keyboard focus where it is, so pressing the
        // check mark does not take it from the title field.
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(24, 24);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintIcon(painter, QRectF(rect()), m_icon, 16, m_colour);
    }

private:
    char32_t m_icon;
    QColor m_colour;
};

QLabel *textLabel(const QString &text, const QFont &font, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    setTextColor(label, colour);
    return label;
}

} // namespace

QString bookmarkLabel(const Bookmark &bookmark)
{
    // An empty title counts as no title, so the label falls back to the line and its text.
    if (bookmark.title && !bookmark.title->isEmpty())
        return *bookmark.title;
    QString text = bookmark.text.trimmed();
    // The limit counts UTF-16 units after trimming: a text of 60 units becomes 48 units and the
    // ellipsis, one of exactly 48 stays whole.
    if (text.size() > labelLimit)
        text = text.left(labelLimit) + QChar(0x2026);
    return AppLocalizations::current().bookmarkLineLabel(bookmark.line, text);
}

// Searches from the top and stops at the first match. Row 0 is also the answer when no row holds
// the line or the list is empty, so the result alone does not prove that the line was found.
int bookmarkJumpRow(const QList<DiffRow> &rows, int line, bool isLeft)
{
    for (int r = 0; r < rows.size(); ++r)
        if ((isLeft ? rows[r].leftLine : rows[r].rightLine) == line)
            return r;
    return 0;
}

BookmarksPanel::BookmarksPanel(BookmarksPanelInput input, QWidget *parent)
    : OverlayDialog(parent)
    , m_input(std::move(input))
{
    setObjectName(QStringLiteral("bookmarksPanel"));
    // Body and layout are made once and stay for the panel's life; rebuild() replaces only what
    // lies in m_content, so both must exist before it is called.
    m_body = new QWidget(card());
    m_body->setFixedWidth(480);
    m_content = new QVBoxLayout(m_body);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    addSection(m_body, QMargins(20, 20, 20, 8));
    addButton(l10n().cancel(), m_input.colours.mutedText, kDismissed);
    rebuild();
}

void BookmarksPanel::rebuild()
{
    // The field is one of the widgets discarded below. submitRename() tests this pointer, so it
    // must not outlive the field.
    m_titleField = nullptr;
    // A layout item does not own its widget: the widget is released through deleteLater() and the
    // item is deleted separately, until takeAt() returns null.
    while (QLayoutItem *item = m_content->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Off the body at once, so that no search finds the old entries.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    const DiffLineColours &c = m_input.colours;
    const int total = int(m_input.left.size() + m_input.right.size());

    auto *titleRow = new QWidget(m_body);
    auto *titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 8);
    QLabel *title =
        textLabel(QStringLiteral("%1 (%2)").arg(l10n().bookmarks().toUpper()).arg(total),
                  elementFont(12, QFont::Bold, 0.8), c.foreground, titleRow);
    title->setObjectName(QStringLiteral("bookmarksTitle"));
    titleLayout->addWidget(title, 1);
    auto *clearAll = new PlainTextButton(l10n().clearAll(), titleRow, c.accent);
    clearAll->setObjectName(QStringLiteral("clearAll"));
    // Passes no side, where the button of a section passes its own. The lists held here can stay
    // as they are, since the panel closes.
    connect(clearAll, &QAbstractButton::clicked, this, [this] {
        if (m_input.clear)
            m_input.clear(std::nullopt);
        done(kDismissed);
    });
    titleLayout->addWidget(clearAll);
    m_content->addWidget(titleRow);
    auto *divider = new QWidget(m_body);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, c.border);
    divider->setPalette(palette);
    m_content->addWidget(divider);

    // Without bookmarks the title row, with its count of 0, and the divider stay; only a note
    // takes the place of the list.
    if (total == 0) {
        QLabel *none =
            textLabel(l10n().noBookmarksInDocument(), elementFont(11), c.faintText, m_body);
        none->setObjectName(QStringLiteral("noBookmarks"));
        none->setAlignment(Qt::AlignCenter);
        none->setContentsMargins(0, 16, 0, 16);
        m_content->addWidget(none);
        return;
    }
    auto *scroll = new QScrollArea(m_body);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The list grows with its entries up to 420 pixels and scrolls beyond that.
    scroll->setMaximumHeight(480 - 60);
    // The list lies on the dialog's surface.
    QPalette surface = scroll->palette();
    surface.setColor(QPalette::Window, m_input.colours.surface);
    scroll->setPalette(surface);
    scroll->viewport()->setPalette(surface);
    auto *list = new QWidget(scroll);
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 8, 0, 0);
    listLayout->setSpacing(0);
    // The left side comes first, and a side without bookmarks gets no section at all, which is
    // what hasSection() reports.
    for (const bool isLeft : {true, false})
        if (!(isLeft ? m_input.left : m_input.right).isEmpty())
            listLayout->addWidget(buildSection(isLeft));
    // Takes up the spare height, so that a few entries stay together at the top.
    listLayout->addStretch(1);
    scroll->setWidget(list);
    m_content->addWidget(scroll);
}

// Builds one side's heading and its entries in list order. The section has no parent until the
// caller's layout takes it, and labels() and hasSection() find it by the object name set here.
QWidget *BookmarksPanel::buildSection(bool isLeft)
{
    const DiffLineColours &c = m_input.colours;
    auto *section = new QWidget;
    section->setObjectName(isLeft ? QStringLiteral("leftSection") : QStringLiteral("rightSection"));
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(0);
    auto *header = new QWidget(section);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(8);
    headerLayout->addWidget(textLabel(isLeft ? QStringLiteral("L") : QStringLiteral("R"),
                                      elementFont(9, QFont::Bold, 1.2), c.faintText, header));
    auto *line = new QWidget(header);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, c.border);
    line->setPalette(palette);
    headerLayout->addWidget(line, 1);
    auto *clear =
        new PlainTextButton(isLeft ? l10n().clearL() : l10n().clearR(), header, c.mutedText);
    clear->setObjectName(isLeft ? QStringLiteral("clearL") : QStringLiteral("clearR"));
    clear->setFont(elementFont(10));
    connect(clear, &QAbstractButton::clicked, this, [this, isLeft] {
        if (m_input.clear)
            m_input.clear(isLeft);
        done(kDismissed);
    });
    headerLayout->addWidget(clear);
    layout->addWidget(header);
    const int n = int((isLeft ? m_input.left : m_input.right).size());
    // Each entry's handlers keep i as their position in the side's list. That position holds only
    // until the list changes, which is why a removal is followed by a rebuild.
    for (int i = 0; i < n; ++i)
        layout->addWidget(buildEntry(isLeft, i));
    return section;
}

// Builds a row with a label or, for the entry being renamed, a text field, followed by the three
// buttons. The handlers capture side and index and look the bookmark up again on each click, so
// they hold no reference into a list that may change.
QWidget *BookmarksPanel::buildEntry(bool isLeft, int index)
{
    const DiffLineColours &c = m_input.colours;
    const Bookmark &bookmark = (isLeft ? m_input.left : m_input.right)[index];
    // An empty m_renaming equals no pair, so without a rename in progress each entry gets its
    // label.
    const bool renaming = m_renaming == std::make_pair(index, isLeft);
    auto *entry = new QWidget;
    entry->setObjectName(QStringLiteral("%1Entry%2").arg(isLeft ? "left" : "right").arg(index));
    entry->setFixedHeight(entryHeight);
    auto *layout = new QHBoxLayout(entry);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    if (renaming) {
        auto *field = new BareLineEdit(monoFont(11), entry);
        field->setObjectName(QStringLiteral("bookmarkTitleField"));
        field->setPlaceholderText(l10n().bookmarkTitle());
        field->setColors(c.foreground, c.faintText);
        field->setText(bookmark.title.value_or(QString()));
        // Appended to the style sheet the field already has; setting the border rules alone would
        // replace it.
        field->setStyleSheet(field->styleSheet() +
                             QStringLiteral(" QLineEdit { border: 1px solid %1; padding: 2px 4px; }"
                                            " QLineEdit:focus { border-color: %2; }")
                                 .arg(c.border.name(), c.accent.name()));
        connect(field, &QLineEdit::returnPressed, this, &BookmarksPanel::submitRename);
        m_titleField = field;
        layout->addWidget(field, 1);
        // The row is not yet part of the panel while it is built, so the focus is asked for once
        // control is back in the event loop. With the field as context, the call is dropped if the
        // field is deleted first.
        QMetaObject::invokeMethod(
            field, [field] { field->setFocus(); }, Qt::QueuedConnection);
    } else {
        QLabel *label = textLabel(bookmarkLabel(bookmark), monoFont(11), c.mutedText, entry);
        label->setObjectName(QStringLiteral("bookmarkLabel"));
        label->setMinimumWidth(0);
        // Ignoring the label's own width lets a long text be clipped instead of pushing the
        // buttons out of the fixed width of the body.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->addWidget(label, 1);
    }
    // One button serves both steps: the edit icon starts the rename and the check mark submits it,
    // both through toggleRename().
    auto *rename = renaming ? new GlyphButton(checkIcon, c.accent, QString(), entry)
                            : new GlyphButton(editIcon, c.faintText, l10n().rename(), entry);
    rename->setObjectName(QStringLiteral("renameButton"));
    connect(rename, &QAbstractButton::clicked, this,
            [this, isLeft, index] { toggleRename(isLeft, index); });
    auto *jump = new GlyphButton(icons::arrowForward, c.accent, l10n().jumpToLine(), entry);
    jump->setObjectName(QStringLiteral("jumpButton"));
    connect(jump, &QAbstractButton::clicked, this, [this, isLeft, index] {
        const Bookmark &b = (isLeft ? m_input.left : m_input.right)[index];
        // The row and the callback are taken out of m_input before done(), so the jump needs
        // nothing from the panel once it has closed.
        const int row = bookmarkJumpRow(*m_input.rows, b.line, isLeft);
        const auto jumpTo = m_input.jump;
        done(kDismissed);
        if (jumpTo)
            jumpTo(row);
    });
    auto *remove = new GlyphButton(icons::close, c.faintText, l10n().removeBookmark(), entry);
    remove->setObjectName(QStringLiteral("removeButton"));
    connect(remove, &QAbstractButton::clicked, this, [this, isLeft, index] {
        QList<Bookmark> &list = isLeft ? m_input.left : m_input.right;
        // Read before removeAt(), after which the index names the next bookmark or none.
        const int line = list[index].line;
        // Keeps m_renaming on the same bookmark while the list shrinks. With entry 3 being
        // renamed, removing entry 1 moves it to 2, removing entry 3 ends the rename, and removing
        // entry 5 changes nothing. The other side's indices are not affected.
        if (m_renaming && m_renaming->second == isLeft) {
            if (m_renaming->first == index)
                m_renaming.reset();
            else if (m_renaming->first > index)
                --m_renaming->first;
        }
        list.removeAt(index);
        if (m_input.remove)
            m_input.remove(line, isLeft);
        // The clicked button belongs to an entry that rebuild() discards, so the rebuild waits
        // until this handler has returned.
        QMetaObject::invokeMethod(
            this, [this] { rebuild(); }, Qt::QueuedConnection);
    });
    layout->addWidget(rename);
    layout->addWidget(jump);
    layout->addWidget(remove);
    return entry;
}

// A second click on the entry being renamed submits it. A click on a different entry moves the
// rename there, without submitting the title typed in the first.
void BookmarksPanel::toggleRename(bool isLeft, int index)
{
    if (m_renaming == std::make_pair(index, isLeft)) {
        submitRename();
        return;
    }
    m_renaming = std::make_pair(index, isLeft);
    QMetaObject::invokeMethod(
        this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void BookmarksPanel::submitRename()
{
    // Covers the time before a queued rebuild: after a submit the old field can still send Return
    // while m_renaming is already empty, and after the first toggle m_renaming is set while no
    // field exists yet.
    if (!m_renaming || !m_titleField)
        return;
    // A copy, because the side is still needed after m_renaming has been reset.
    const auto [index, isLeft] = *m_renaming;
    Bookmark &bookmark = (isLeft ? m_input.left : m_input.right)[index];
    const QString text = m_titleField->text();
    // An emptied field removes the title, and the entry shows its line and text again. Spaces are
    // not trimmed, so a title of spaces counts as set.
    const std::optional<QString> title = text.isEmpty() ? std::nullopt : std::optional(text);
    // The panel's own copy is changed along with the callback, so the rebuilt entry shows the new
    // title without the caller handing the list over again.
    bookmark.title = title;
    m_renaming.reset();
    if (m_input.rename)
        m_input.rename(bookmark.line, isLeft, title);
    QMetaObject::invokeMethod(
        this, [this] { rebuild(); }, Qt::QueuedConnection);
}

// An entry being renamed has a field in place of its label and is therefore left out, so positions
// in the result can differ from list indices.
QStringList BookmarksPanel::labels(bool isLeft) const
{
    QStringList out;
    const QString name = isLeft ? QStringLiteral("leftSection") : QStringLiteral("rightSection");
    if (QWidget *section = m_body->findChild<QWidget *>(name))
        for (QLabel *label : section->findChildren<QLabel *>(QStringLiteral("bookmarkLabel")))
            out << label->text();
    return out;
}

// Finds the entry by the name buildEntry() gave it; null when the side has no entry with that
// index.
QWidget *BookmarksPanel::entry(bool isLeft, int index) const
{
    return m_body->findChild<QWidget *>(
        QStringLiteral("%1Entry%2").arg(isLeft ? "left" : "right").arg(index));
}

bool BookmarksPanel::hasSection(bool isLeft) const
{
    return m_body->findChild<QWidget *>(isLeft ? QStringLiteral("leftSection")
                                               : QStringLiteral("rightSection")) != nullptr;
}

BookmarksPanel *openBookmarksPanel(QWidget *context, BookmarksPanelInput input)
{
    auto *panel = new BookmarksPanel(std::move(input));
    panel->openOver(context);
    return panel;
}

} // namespace quorvane
