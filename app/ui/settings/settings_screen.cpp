/*
 * Builds the settings page and keeps it in step with the application's settings, diff profiles and
 * interface language. Controls write straight to AppSettings or AppState; their change signals
 * then lead back to showSettings() and showProfiles(), which set what the controls display. A
 * change of language throws away everything below the header and builds it again, so pointers to
 * controls in the content are valid only until the next buildContent(). File pickers, link opening
 * and program launching come in through SettingsScreenServices. Code that waits for a picker or a
 * question checks afterwards that the screen still exists.
 */
#include "app/ui/settings/settings_screen.h"

#include "app/core/app_settings.h"
#include "app/core/app_state.h"
#include "app/core/diff_profile.h"
#include "app/ui/app_palette.h"
#include "app/ui/build_settings.h"
#include "app/ui/diagnostics.h"
#include "app/ui/home_window.h"
#include "app/ui/home_window_dialog.h"
#include "app/ui/licences.h"
#include "app/ui/save_questions.h"
#include "app/ui/settings/profile_editor_dialog.h"
#include "app/ui/settings/shell_integration_section.h"
#include "app/ui/shortcuts_dialog.h"
#include "app/ui/snack_bar.h"
#include "app/ui/top_bar.h"
#include "app/ui/update_dialog.h"
#include "app/ui/window_painting.h"
#include "engine/app_log.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"
#include "platform/launcher.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>

namespace quorvane {

namespace {

constexpr int kHeaderHeight = 44;
constexpr int kSnackMs = 4000;
constexpr int kContentMaxWidth = 760;
constexpr int kDeleteConfirmed = 1;
constexpr int kDeleteCancelled = 0;

const QString kJsonFilter = QStringLiteral("JSON (*.json)");

// The framed box of a section: surface fill, 1-pixel border, 6-pixel corners.
class SectionBox : public QWidget
{
public:
    explicit SectionBox(QWidget *parent = nullptr)
        : QWidget(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &pal = paletteOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(pal.border, 1));
        p.setBrush(pal.surface);
        // The half-pixel inset puts the 1-pixel pen exactly on the outer pixels: in a box 100 wide
        // the left line is centred on 0.5 and covers 0 to 1, the right one on 99.5 and covers 99
        // to 100. Without it half the border would be clipped and the rest blurred.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
};

// The bar at the top: surface fill and a bottom border.
class HeaderBar : public QWidget
{
public:
    explicit HeaderBar(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(kHeaderHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &pal = paletteOf(this);
        QPainter p(this);
        p.fillRect(rect(), pal.surface);
        // Drawn after the surface fill, as it lies on the bottom pixel row of the same area.
        p.fillRect(QRect(0, height() - 1, width(), 1), pal.border);
    }
};

// The row has no parent yet. The caller has to pass it to addLayout() or setLayout(), which takes
// ownership of it and gives its widgets their parent.
QHBoxLayout *rowLayout(int spacing)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

// Installs the column as the widget's own layout, so a widget can go through here only once.
// Spacing is zero, which is why the sections put their gaps in by hand with addSpacing().
QVBoxLayout *columnOf(QWidget *widget, const QMargins &margins = {})
{
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(margins);
    column->setSpacing(0);
    return column;
}

} // namespace

// --- pure helpers ---

SettingsScreenServices SettingsScreenServices::platformDefaults()
{
    // The three pickers open modal dialogs and return an empty string when the user cancels, which
    // the callers treat as "do nothing". A function may also be left empty in a hand-made set: the
    // pickers and openUrl are tested before they are called.
    SettingsScreenServices s;
    s.openUrl = [](const QString &url) { openWithSystem(url); };
    s.pickEditorProgram = [](QWidget *w) { return QFileDialog::getOpenFileName(w); };
    s.pickProfilesToImport = [](QWidget *w) {
        return QFileDialog::getOpenFileName(w, QString(), QString(), kJsonFilter);
    };
    s.pickProfilesExport = [](QWidget *w) {
        return QFileDialog::getSaveFileName(w, QString(), QStringLiteral("quorvane_profiles.json"),
                                            kJsonFilter);
    };
    s.runProgram = &quorvane::runProgram;
    s.executablePath = runningExecutablePath();
    return s;
}

// The table is built on first use and lives until the program ends, so the returned reference
// stays valid. Each name is written in its own language and is the same in every interface
// language; the code is what gets stored as the locale.
const QVector<LanguageEntry> &languageEntries()
{
    static const QVector<LanguageEntry> entries{
        {QStringLiteral("English"), QStringLiteral("en")},
        {QStringLiteral("Deutsch"), QStringLiteral("de")},
        {QStringLiteral("Español"), QStringLiteral("es")},
        {QStringLiteral("Français"), QStringLiteral("fr")},
        {QStringLiteral("Português"), QStringLiteral("pt")},
        {QStringLiteral("中文（简体）"), QStringLiteral("zh")},
        {QStringLiteral("日本語"), QStringLiteral("ja")},
    };
    return entries;
}

// A stored choice wins over the interface language: with "fr" stored the result is "fr", whatever
// the interface uses. An empty stored string counts as no choice, the same as an unset one.
QString shownLanguageCode(const std::optional<QString> &storedLocale,
                          const QString &interfaceLocale)
{
    if (storedLocale && !storedLocale->isEmpty())
        return *storedLocale;
    return languageCodeOf(interfaceLocale);
}

// Turns a picked file into a command in which the path stays one word. "/usr/bin/vim" comes back
// unchanged, while "C:\Program Files\Ed\ed.exe" contains a space and is put in double quotes.
QString editorCommandForProgram(const QString &programPath)
{
    const QString path = programPath.trimmed();
    bool blank = false;
    for (QChar c : path)
        blank = blank || c.isSpace();
    // A path that already contains a quote is returned as it is, since another pair around it
    // would break up the quoting.
    if (!blank || path.contains(QLatin1Char('"')))
        return path;
    return QLatin1Char('"') + path + QLatin1Char('"');
}

// --- AboutLink ---

AboutLink::AboutLink(const QString &label, QString address, PaletteRole role, bool tooltip,
                     QWidget *parent)
    : HoverButton(parent)
    , m_address(std::move(address))
    , m_role(role)
    , m_tooltip(tooltip)
    , m_tooltipTimer(new QTimer(this))
{
    setText(label);
    setFont(elementFont(11));
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_tooltipTimer->setSingleShot(true);
    m_tooltipTimer->setInterval(kTooltipDelayMs);
    // The pointer may have left while the timer ran, so the hover state is checked again before
    // the address is shown, 4 pixels below the link.
    connect(m_tooltipTimer, &QTimer::timeout, this, [this] {
        if (hovered())
            QToolTip::showText(mapToGlobal(QPoint(0, height() + 4)), m_address, this);
    });
}

// The size policy is fixed, so this is the size the link gets. The 2 extra pixels each way keep
// the text and its underline from touching the edge.
QSize AboutLink::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 2, fm.height() + 2};
}

void AboutLink::enterEvent(QEvent *event)
{
    HoverButton::enterEvent(event);
    if (m_tooltip)
        m_tooltipTimer->start();
}

// Stopping the timer keeps a tooltip from appearing after a short pass over the link. A visible
// tooltip is hidden only if this link shows tooltips, so that a link without one does not close
// somebody else's.
void AboutLink::leaveEvent(QEvent *event)
{
    HoverButton::leaveEvent(event);
    m_tooltipTimer->stop();
    if (m_tooltip)
        QToolTip::hideText();
}

void AboutLink::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Underlines a copy of the font. The widget's own font stays as it is, so hovering changes
    // neither the size hint nor the layout.
    QFont f = font();
    f.setUnderline(hovered());
    p.setFont(f);
    // m_role is a pointer to a member of the palette, looked up at each paint, so the link takes
    // the colour of whatever palette applies then.
    p.setPen(paletteOf(this).*m_role);
    p.drawText(rect(), Qt::AlignCenter, text());
}

// Shows the plain address but opens it with "mailto:" in front, so address() differs from the
// visible text. The tooltip is off.
ContactMailLink::ContactMailLink(const QString &email, QWidget *parent)
    : AboutLink(email, QStringLiteral("mailto:") + email, &AppPalette::accent, false, parent)
{
}

// --- ProfileRow ---

ProfileRow::ProfileRow(const DiffProfile &profile, bool isDefault, QWidget *parent)
    : QWidget(parent)
    , m_profile(profile)
    , m_default(isDefault)
    , m_name(new RoleLabel(profile.name, &AppPalette::primaryText, 12,
                           isDefault ? QFont::DemiBold : QFont::Normal))
    , m_star(
          new HoverIconButton(isDefault ? settingsIcons::star : settingsIcons::starBorder, 28, 16))
    , m_edit(new HoverIconButton(settingsIcons::edit, 28, 16))
    , m_delete(new HoverIconButton(settingsIcons::deleteOutline, 28, 16))
{
    // The label and buttons were created without a parent; adding them to the layout of this row
    // makes them its children. The row acts on nothing itself: showProfiles() connects its
    // buttons.
    setObjectName(QStringLiteral("profileRow"));
    auto *column = columnOf(this, QMargins(0, 0, 0, 4));
    QHBoxLayout *row = rowLayout(4);
    // Profile names are free text, so a name such as "<b>x</b>" has to appear literally and not as
    // markup.
    m_name->setTextFormat(Qt::PlainText);
    // With the Ignored policy the length of the name does not count towards the row's width. A
    // long name is cut short instead of pushing the buttons out of the page, and the stretch gives
    // it the space left over.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_name, 1);
    if (isDefault) {
        m_defaultLabel = new RoleLabel(QStringLiteral("(default)"), &AppPalette::dimText, 11);
        row->addWidget(m_defaultLabel);
    }
    row->addWidget(m_star);
    row->addWidget(m_edit);
    row->addWidget(m_delete);
    column->addLayout(row);
}

// --- SettingsScreen ---

SettingsScreen::SettingsScreen(AppState *state, AppSettings *settings,
                               SettingsScreenServices services, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_settings(settings)
    , m_services(std::move(services))
    , m_header(new HeaderBar(this))
    , m_back(new HoverIconButton(settingsIcons::arrowBack, 32, 18))
    , m_title(new RoleLabel(QString(), &AppPalette::primaryText, 13, QFont::DemiBold))
    , m_scroll(new QScrollArea)
{
    setObjectName(QStringLiteral("settingsScreen"));
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);

    auto *page = columnOf(this);
    auto *bar = new QHBoxLayout(m_header);
    bar->setContentsMargins(8, 0, 16, 0);
    bar->setSpacing(8);
    bar->addWidget(m_back);
    bar->addWidget(m_title);
    bar->addStretch(1);
    page->addWidget(m_header);

    m_scroll->setObjectName(QStringLiteral("settingsScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    page->addWidget(m_scroll, 1);

    connect(m_back, &QAbstractButton::clicked, this, &SettingsScreen::close);
    // These three connections belong to the screen and not to the content, so they are made once
    // here and survive each rebuild.
    connect(settings, &AppSettings::changed, this, &SettingsScreen::showSettings);
    connect(state, &AppState::changed, this, &SettingsScreen::showProfiles);
    connect(&LocalizationScope::instance(), &LocalizationScope::localeChanged, this,
            &SettingsScreen::retranslate);
    buildContent();
}

SettingsScreen::~SettingsScreen() = default;

void SettingsScreen::retranslate()
{
    // The old content may be the sender of this change (the language drop-down), so
    // it goes away once the event loop is back.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // takeWidget() hands the old content over to this function. If it stayed in place, setWidget()
    // in buildContent() would delete it at once, possibly in the middle of its own signal. It is
    // hidden meanwhile because deletion comes later.
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    buildContent();
    // The new content is laid out once the event loop is back; scroll there then.
    const QPointer<QScrollArea> scroll(m_scroll);
    QTimer::singleShot(0, this, [scroll, scrolled] {
        if (scroll)
            scroll->verticalScrollBar()->setValue(scrolled);
    });
}

// Used for the first build and for each language change. The header widgets are kept and only get
// new texts; the rest is created anew, and the section methods overwrite the member pointers as
// they go.
void SettingsScreen::buildContent()
{
    const AppLocalizations &l10n = AppLocalizations::current();
    m_back->setToolTip(l10n.back());
    m_title->setText(l10n.settings());
    // Both lists point into the previous content and are filled again by the section methods, so
    // they must be emptied before those run.
    m_sectionTitles.clear();
    m_themeChips.clear();
    // Forgets which profiles were shown. The new list starts empty, and with the old record in
    // place showProfiles() would find nothing changed and leave it empty.
    m_shownProfiles.reset();

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("settingsContent"));
    auto *outer = new QHBoxLayout(m_content);
    outer->setContentsMargins(24, 24, 24, 32);
    auto *inner = new QWidget;
    inner->setMaximumWidth(kContentMaxWidth);
    auto *column = columnOf(inner);
    outer->addWidget(inner, 1);

    column->addWidget(section(l10n.appearance(), appearanceSection()));
    column->addWidget(section(l10n.language(), languageSection()));
    column->addWidget(section(l10n.externalEditorTitle(), editorSection()));
    column->addWidget(section(l10n.remoteSources(), remoteSection()));
    column->addWidget(section(l10n.ignoreProfiles(), profilesSection()));
    m_shell =
        new ShellIntegrationSection(nullptr, m_services.runProgram, m_services.executablePath);
    column->addWidget(section(l10n.systemIntegration(), m_shell));
    column->addWidget(section(l10n.updates(), updatesSection()));
    column->addWidget(section(l10n.misc(), miscSection()), 0);
    // The section above already ends with a 24-pixel margin, so 8 more make a gap of 32 before the
    // about block.
    column->addSpacing(32 - 24);
    m_about = buildAboutBlock();
    column->addWidget(m_about);
    column->addStretch(1);

    m_scroll->setWidget(m_content);
    // Has to follow setWidget(), which switches background filling on for the widget it receives.
    // With it off, the background painted by the screen shows through.
    m_content->setAutoFillBackground(false);
    // The section methods create most controls without their current values. These two calls fill
    // them in and need all the sections to exist.
    showSettings();
    showProfiles();
}

// Wraps content in a titled box and takes it over through the box layout. The title label is also
// recorded, so the order of the calls is the order that sectionTitles() reports.
QWidget *SettingsScreen::section(const QString &title, QWidget *content)
{
    auto *wrap = new QWidget;
    auto *column = columnOf(wrap, QMargins(0, 0, 0, 24));
    auto *label = new RoleLabel(title, &AppPalette::primaryText, 13, QFont::DemiBold);
    label->setObjectName(QStringLiteral("settingsSectionTitle"));
    m_sectionTitles << label;
    column->addWidget(label);
    column->addSpacing(8);
    auto *box = new SectionBox;
    auto *boxColumn = columnOf(box, QMargins(16, 16, 16, 16));
    boxColumn->addWidget(content);
    column->addWidget(box);
    return wrap;
}

QStringList SettingsScreen::sectionTitles() const
{
    QStringList titles;
    for (QLabel *label : m_sectionTitles)
        titles << label->text();
    return titles;
}

QWidget *SettingsScreen::appearanceSection()
{
    const AppLocalizations &l10n = AppLocalizations::current();
    auto *body = new QWidget;
    auto *column = columnOf(body);
    column->addWidget(new RoleLabel(l10n.colorTheme(), &AppPalette::mutedText, 12));
    column->addSpacing(12);
    QHBoxLayout *chips = rowLayout(8);
    // The chips are created in this order and showSettings() matches them by position, so its own
    // list of modes has to keep the same order.
    const struct
    {
        QString label;
        char16_t icon;
        ThemeMode mode;
    } modes[] = {{l10n.dark(), settingsIcons::darkMode, ThemeMode::dark},
                 {l10n.light(), settingsIcons::lightMode, ThemeMode::light},
                 {l10n.system(), settingsIcons::systemMode, ThemeMode::system}};
    for (const auto &mode : modes) {
        auto *chip = new SettingsChip(mode.label, mode.icon);
        // The handler needs its own copy of the mode, since the array is gone once this method
        // returns.
        const ThemeMode value = mode.mode;
        // A click only writes the setting. The chip is marked as selected by showSettings(), when
        // AppSettings reports the change.
        connect(chip, &QAbstractButton::clicked, this,
                [this, value] { m_settings->setThemeMode(value); });
        m_themeChips << chip;
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);
    column->addSpacing(16);

    m_syntaxRow = new SettingSwitchRow(l10n.syntaxHighlightingOption(), 12);
    connect(m_syntaxRow, &SettingSwitchRow::toggled, this,
            [this](bool on) { m_settings->setSyntaxHighlighting(on); });
    column->addWidget(m_syntaxRow);
    column->addSpacing(8);
    m_minimapRow = new SettingSwitchRow(l10n.showMinimapOption(), 12);
    connect(m_minimapRow, &SettingSwitchRow::toggled, this,
            [this](bool on) { m_settings->setShowMinimap(on); });
    column->addWidget(m_minimapRow);
    column->addSpacing(16);

    m_shortcuts = new IconTextButton(settingsIcons::keyboard, l10n.viewKeyboardShortcuts());
    connect(m_shortcuts, &QAbstractButton::clicked, this, [this] { showShortcutsDialog(this); });
    QHBoxLayout *shortcutRow = rowLayout(0);
    shortcutRow->addWidget(m_shortcuts);
    shortcutRow->addStretch(1);
    column->addLayout(shortcutRow);
    return body;
}

QWidget *SettingsScreen::languageSection()
{
    const AppLocalizations &l10n = AppLocalizations::current();
    auto *body = new QWidget;
    auto *column = columnOf(body);
    column->addWidget(new RoleLabel(l10n.language(), &AppPalette::mutedText, 12));
    column->addSpacing(16);
    m_language = new SettingsDropdown(true);
    m_language->setObjectName(QStringLiteral("languageDropdown"));
    for (const LanguageEntry &entry : languageEntries())
        m_language->addItem(entry.name, entry.code);
    m_language->setMinimumWidth(220);
    // activated comes only from a choice by the user, so selecting an entry from code does not
    // write the locale back. The item data holds the language code; the visible name is not
    // stored.
    connect(m_language, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (index >= 0)
            m_settings->setLocale(m_language->itemData(index).toString());
    });
    QHBoxLayout *row = rowLayout(0);
    row->addWidget(m_language);
    row->addStretch(1);
    column->addLayout(row);
    return body;
}

QWidget *SettingsScreen::editorSection()
{
    const AppLocalizations &l10n = AppLocalizations::current();
    auto *body = new QWidget;
    auto *column = columnOf(body);
    auto *hint = new RoleLabel(l10n.customEditorCommandHint(), &AppPalette::mutedText, 12);
    hint->setLineHeight(1.5);
    hint->setWordWrap(true);
    column->addWidget(hint);
    column->addSpacing(8);
    QHBoxLayout *row = rowLayout(8);
    // The text is set before the connections below are made, so building the page does not write
    // the setting. showSettings() leaves this field alone, so a settings change cannot move the
    // cursor or replace text while someone types.
    m_editor = new QLineEdit(m_settings->externalEditor());
    m_editor->setObjectName(QStringLiteral("externalEditorField"));
    m_editor->setPlaceholderText(QStringLiteral("e.g. code, notepad, /usr/bin/vim"));
    m_editor->setFont(monoFont(12));
    m_editor->setStyleSheet(QStringLiteral("QLineEdit { font-family: \"%1\"; font-size: 12px;"
                                           " padding: 6px 8px; }")
                                .arg(m_editor->font().family()));
    // Runs on each edit, so there is nothing to confirm. Only the stored value is trimmed; the
    // field keeps a trailing space, which lets the user go on typing an argument after it.
    auto store = [this] { m_settings->setExternalEditor(m_editor->text().trimmed()); };
    connect(m_editor, &QLineEdit::textChanged, this, store);
    connect(m_editor, &QLineEdit::returnPressed, this, store);
    row->addWidget(m_editor, 1);
    m_browse = new SettingsActionButton(l10n.browseEllipsis(), settingsIcons::folderOpen);
    connect(m_browse, &QAbstractButton::clicked, this, &SettingsScreen::browseEditor);
    row->addWidget(m_browse);
    column->addLayout(row);
    return body;
}

QWidget *SettingsScreen::remoteSection()
{
    // The registered builder may be empty or may return null. In both cases the method goes on to
    // the short version below.
    if (const RemoteSourcesSectionBuilder &builder = remoteSourcesSettingsSection()) {
        if (QWidget *built = builder(this, m_settings))
            return built;
    }
    // Without the remote sources code only the watch interval can be set.
    const AppLocalizations &l10n = AppLocalizations::current();
    auto *body = new QWidget;
    auto *column = columnOf(body);
    auto *text = new RoleLabel(l10n.watchIntervalDescription(), &AppPalette::mutedText, 12);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addSpacing(8);
    m_watch = new WatchIntervalDropdown(m_settings);
    QHBoxLayout *row = rowLayout(0);
    row->addWidget(m_watch);
    row->addStretch(1);
    column->addLayout(row);
    return body;
}

QWidget *SettingsScreen::profilesSection()
{
    const AppLocalizations &l10n = AppLocalizations::current();
    auto *body = new QWidget;
    auto *column = columnOf(body);
    auto *list = new QWidget;
    // Only the layout is kept, and it is still empty here. showProfiles() fills it and decides
    // whether the hint below is visible and the export button enabled.
    m_profileList = columnOf(list);
    column->addWidget(list);
    m_noProfiles =
        new RoleLabel(QStringLiteral("No profiles yet. Create one to save your ignore settings."),
                      &AppPalette::mutedText, 12);
    m_noProfiles->setObjectName(QStringLiteral("noProfilesLabel"));
    m_noProfiles->setWordWrap(true);
    column->addWidget(m_noProfiles);
    column->addSpacing(12);
    QHBoxLayout *buttons = rowLayout(8);
    m_addProfile = new SettingsActionButton(l10n.addProfile(), settingsIcons::add);
    m_exportProfiles =
        new SettingsActionButton(l10n.exportAllProfiles(), settingsIcons::fileDownload);
    m_importProfiles = new SettingsActionButton(l10n.importFromFile(), settingsIcons::fileUpload);
    connect(m_addProfile, &QAbstractButton::clicked, this,
            [this] { openProfileEditor(std::nullopt); });
    connect(m_exportProfiles, &QAbstractButton::clicked, this, &SettingsScreen::exportProfiles);
    connect(m_importProfiles, &QAbstractButton::clicked, this, &SettingsScreen::importProfiles);
    buttons->addWidget(m_addProfile);
    buttons->addWidget(m_exportProfiles);
    buttons->addWidget(m_importProfiles);
    buttons->addStretch(1);
    column->addLayout(buttons);
    return body;
}

QWidget *SettingsScreen::updatesSection()
{
    const AppLocalizations &l10n = AppLocalizations::current();
    auto *body = new QWidget;
    auto *column = columnOf(body);
    m_updatesRow = new SettingSwitchRow(l10n.checkForUpdatesAutomatically(), 11);
    connect(m_updatesRow, &SettingSwitchRow::toggled, this,
            [this](bool on) { m_settings->setAutoCheckUpdates(on); });
    column->addWidget(m_updatesRow);
    // The button gets the link opener and a callback for its messages, so it can use the snack bar
    // without knowing this screen.
    m_updateCheck = new UpdateCheckButton(
        m_settings, m_services.openUrl,
        [this](const QString &text, int ms) { showSnackBar(this, text, ms); }, body);
    column->addWidget(m_updateCheck, 0, Qt::AlignLeft);
    return body;
}

QWidget *SettingsScreen::miscSection()
{
    const AppLocalizations &l10n = AppLocalizations::current();
    auto *body = new QWidget;
    auto *column = columnOf(body);
    m_diagnostics = new IconTextButton(settingsIcons::contentCopy, l10n.copyDiagnostics());
    connect(m_diagnostics, &QAbstractButton::clicked, this,
            [this] { copyDiagnosticsToClipboard(this); });
    m_licences = new IconTextButton(settingsIcons::gavel, l10n.openSourceLicences());
    connect(m_licences, &QAbstractButton::clicked, this, [this] { openLicencesPage(this); });
    // The casts give both entries the same type, which the braced list needs for its element type
    // to be deduced.
    for (QWidget *button :
         {static_cast<QWidget *>(m_diagnostics), static_cast<QWidget *>(m_licences)}) {
        QHBoxLayout *row = rowLayout(0);
        row->addWidget(button);
        row->addStretch(1);
        column->addLayout(row);
        // Puts the gap between the two buttons only, not after the last one.
        if (button == m_diagnostics)
            column->addSpacing(8);
    }
    return body;
}

QWidget *SettingsScreen::buildAboutBlock()
{
    const AppLocalizations &l10n = AppLocalizations::current();
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("aboutBlock"));
    auto *column = columnOf(block);
    auto centred = [column](QWidget *widget) { column->addWidget(widget, 0, Qt::AlignHCenter); };
    // Each click handler copies this small function, since the local one ends with the method. It
    // does nothing if no link opener was supplied.
    auto open = [this](const QString &address) {
        if (m_services.openUrl)
            m_services.openUrl(address);
    };
    m_docsLink = new AboutLink(l10n.documentation(), buildSettings::documentationSite(),
                               &AppPalette::accent);
    connect(m_docsLink, &QAbstractButton::clicked, this,
            [this, open] { open(m_docsLink->address()); });
    centred(m_docsLink);
    column->addSpacing(4);
    m_privacyLink =
        new AboutLink(l10n.privacyPolicy(), buildSettings::privacyPage(), &AppPalette::dimText);
    connect(m_privacyLink, &QAbstractButton::clicked, this,
            [this, open] { open(m_privacyLink->address()); });
    centred(m_privacyLink);
    column->addSpacing(6);
    auto *contact = new QWidget;
    QHBoxLayout *contactRow = rowLayout(0);
    contact->setLayout(contactRow);
    // The same text in every language.
    auto *lead =
        new RoleLabel(QStringLiteral("Bugs & feature requests: "), &AppPalette::dimText, 11);
    lead->setTextFormat(Qt::PlainText);
    contactRow->addWidget(lead, 0, Qt::AlignBaseline);
    m_contactLink = new ContactMailLink(buildSettings::contactEmail());
    connect(m_contactLink, &QAbstractButton::clicked, this,
            [this, open] { open(m_contactLink->address()); });
    contactRow->addWidget(m_contactLink, 0, Qt::AlignBaseline);
    centred(contact);
    column->addSpacing(4);
    m_version = new RoleLabel(QStringLiteral("Version ") + buildSettings::programVersion(),
                              &AppPalette::dimText, 11);
    m_version->setObjectName(QStringLiteral("versionLabel"));
    centred(m_version);
    return block;
}

// Copies the settings into the controls. It runs at the end of each build and whenever AppSettings
// reports a change, including changes made by these same controls.
void SettingsScreen::showSettings()
{
    const ThemeMode modes[] = {ThemeMode::dark, ThemeMode::light, ThemeMode::system};
    for (int i = 0; i < m_themeChips.size(); ++i)
        m_themeChips[i]->setSelected(m_settings->themeMode() == modes[i]);
    m_syntaxRow->setValue(m_settings->syntaxHighlighting());
    m_minimapRow->setValue(m_settings->showMinimap());
    m_updatesRow->setValue(m_settings->autoCheckUpdates());
    const QString code =
        shownLanguageCode(m_settings->locale(), LocalizationScope::instance().localeName());
    // Keeps the drop-down from announcing the selection made here as though something had been
    // chosen.
    const QSignalBlocker block(m_language);
    // findData() gives -1 for a code that is not in the list, and the drop-down then shows no
    // selection. A locale "it", for example, has no entry in languageEntries().
    m_language->setCurrentIndex(m_language->findData(code));
}

void SettingsScreen::showProfiles()
{
    const QList<DiffProfile> &profiles = m_state->profiles();
    // A copy of the profiles together with the default id, because moving the star changes the
    // rows even when the profiles themselves stay the same.
    const auto shown = qMakePair(profiles, m_state->defaultProfileId());
    // The state tells about every change of the tabs too; the list only changes with its rows.
    if (m_shownProfiles && *m_shownProfiles == shown)
        return;
    m_shownProfiles = shown;
    // takeAt() removes just the layout item, which is deleted here directly. The row widget may
    // hold the button whose click led to this call, so it is deleted later, and hidden because it
    // would otherwise stay on screen until then.
    while (QLayoutItem *item = m_profileList->takeAt(0)) {
        if (QWidget *row = item->widget()) {
            row->hide();
            row->deleteLater();
        }
        delete item;
    }
    for (const DiffProfile &profile : profiles) {
        const bool isDefault = m_state->defaultProfileId() == profile.id;
        auto *row = new ProfileRow(profile, isDefault);
        const QString id = profile.id;
        // The star works as a toggle: on the default profile it clears the default, on another it
        // makes that one the default. The captured isDefault cannot go stale, because a new
        // default rebuilds the rows.
        connect(row->starButton(), &QAbstractButton::clicked, this, [this, id, isDefault] {
            m_state->setDefaultProfile(isDefault ? std::nullopt : std::optional<QString>(id));
        });
        // The edit and delete handlers hold a copy of the profile, so they do not depend on
        // AppState's list staying in place.
        connect(row->editButton(), &QAbstractButton::clicked, this,
                [this, profile] { openProfileEditor(profile); });
        connect(row->deleteButton(), &QAbstractButton::clicked, this,
                [this, profile] { confirmDeleteProfile(profile); });
        m_profileList->addWidget(row);
    }
    m_noProfiles->setVisible(profiles.isEmpty());
    m_exportProfiles->setEnabled(!profiles.isEmpty());
}

// Reads the rows from the layout, in display order. Old rows that still wait for deletion have
// left the layout and are not returned.
QList<ProfileRow *> SettingsScreen::profileRows() const
{
    QList<ProfileRow *> rows;
    for (int i = 0; i < m_profileList->count(); ++i)
        if (auto *row = qobject_cast<ProfileRow *>(m_profileList->itemAt(i)->widget()))
            rows << row;
    return rows;
}

// An empty profile opens the editor for a new one. The dialog writes to AppState itself, and the
// list follows through AppState's change signal, so nothing is awaited here.
void SettingsScreen::openProfileEditor(const std::optional<DiffProfile> &profile)
{
    ProfileEditorDialog::open(this, m_state, profile);
}

void SettingsScreen::confirmDeleteProfile(const DiffProfile &profile)
{
    const AppLocalizations &l10n = AppLocalizations::current();
    const AppPalette &pal = paletteOf(this);
    auto *dialog = new OverlayDialog;
    dialog->setObjectName(QStringLiteral("deleteProfileDialog"));
    dialog->addTitle(l10n.deleteProfileQuestion(), QFont::Normal);
    dialog->addBody(l10n.confirmDeleteName(profile.name), QStringLiteral("mutedText"));
    dialog->addButton(l10n.cancel(), pal.mutedText, kDeleteCancelled);
    dialog->addButton(l10n.deleteProfile(), pal.removedText, kDeleteConfirmed);
    const QPointer<SettingsScreen> self(this);
    // The id is copied because the reference may belong to a row that is gone by the time the user
    // answers.
    const QString id = profile.id;
    // The dialog answers later. A screen that was closed in the meantime is hidden first and
    // destroyed afterwards, so both states are checked, and any result other than kDeleteConfirmed
    // leaves the profile alone.
    connect(dialog, &OverlayDialog::finished, this, [self, id](int result) {
        if (self && self->isVisible() && result == kDeleteConfirmed)
            self->m_state->deleteProfile(id);
    });
    dialog->openOver(this);
}

void SettingsScreen::exportProfiles()
{
    if (m_state->profiles().isEmpty() || !m_services.pickProfilesExport)
        return;
    // The picker runs its own event loop, in which this screen can be destroyed. self becomes null
    // in that case, and no member may be touched before it has been checked.
    const QPointer<SettingsScreen> self(this);
    const QString chosen = m_services.pickProfilesExport(this);
    if (!self || chosen.isEmpty())
        return;
    // The final path is worked out before the question, so that the question is about the same
    // file the export writes.
    const QString path = profileExportPathWithExtension(chosen);
    // The export runs only when this callback is called, which may be after the screen is gone, so
    // self is tested again inside it.
    askBeforeSaving(this, {{path, std::nullopt, std::nullopt, std::nullopt}}, [self, path] {
        if (!self)
            return;
        try {
            self->m_state->exportDiffProfiles(path);
        } catch (const std::exception &error) {
            // No message on the screen; the log keeps the reason.
            logWarning(QStringLiteral("Failed to export diff profiles"),
                       QString::fromUtf8(error.what()));
        }
    });
}

void SettingsScreen::importProfiles()
{
    if (!m_services.pickProfilesToImport)
        return;
    const QPointer<SettingsScreen> self(this);
    const QString chosen = m_services.pickProfilesToImport(this);
    if (!self || chosen.isEmpty())
        return;
    const std::optional<int> added = m_state->importDiffProfiles(chosen);
    // An import that found no new profile still reports a count of 0, since only an empty result
    // suppresses the message. The message also needs the screen to be visible.
    if (added && self && isVisible())
        showSnackBar(this, AppLocalizations::current().profilesImported(*added), kSnackMs);
}

void SettingsScreen::browseEditor()
{
    if (!m_services.pickEditorProgram)
        return;
    const QPointer<SettingsScreen> self(this);
    // Remembers the field as it was before the picker opened. If the content was rebuilt and the
    // old field destroyed meanwhile, the choice is dropped.
    const QPointer<QLineEdit> field(m_editor);
    const QString chosen = m_services.pickEditorProgram(this);
    if (!self || !field || !isVisible() || chosen.trimmed().isEmpty())
        return;
    const QString command = editorCommandForProgram(chosen);
    m_editor->setText(command);
    // Setting the text already stores the command through textChanged, but that signal stays
    // silent when the text is the same as before. This call stores it in that case too.
    m_settings->setExternalEditor(command);
}

// The parent is read first and receives the focus last, so keyboard input goes back to the window
// behind. Deletion is deferred because the back button that triggers this is a child of the
// screen.
void SettingsScreen::close()
{
    QWidget *window = parentWidget();
    hide();
    deleteLater();
    if (window)
        window->setFocus(Qt::OtherFocusReason);
}

// Fills the whole area, since automatic filling is off here and the scroll area is transparent.
void SettingsScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), paletteOf(this).background);
}

// Registers a factory for the settings page, to be called before the page is first requested. The
// factory returns null for a window that is not a HomeScreen.
void registerSettingsScreen()
{
    registerSettingsPage([](QWidget *window) -> QWidget * {
        auto *home = qobject_cast<HomeScreen *>(window);
        if (!home)
            return nullptr;
        SettingsScreenServices services = SettingsScreenServices::platformDefaults();
        // Links go through the window's own opener, like the help menu's.
        if (home->services().openUrl)
            services.openUrl = home->services().openUrl;
        // The screen only borrows the state and the settings, so both have to outlive it. It is
        // created without a parent; close() can return the focus only if it has been given one by
        // then.
        return new SettingsScreen(home->appState(), home->settings(), std::move(services));
    });
}

} // namespace quorvane
