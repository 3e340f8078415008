/*
 * Shows a card for naming a diff profile and choosing its options, for a new profile as well as an
 * existing one. The constructor makes a working copy of the options, and a change reported by the
 * options panel replaces that copy. The name is read from its field only when Save is pressed.
 * save() checks it, hands the finished profile to AppState and then closes the dialog.
 */
#include "app/ui/settings/profile_editor_dialog.h"

#include "app/core/app_state.h"
#include "app/ui/app_palette.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/settings/diff_options_panel.h"
#include "app/ui/settings_elements.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvane {

namespace {

constexpr int kContentWidth = 380;
constexpr int kAnswerCancel = 0;

} // namespace

// m_options is built from m_profile, not from the moved-from parameter, so m_profile must stay
// declared before m_options in the class.
ProfileEditorDialog::ProfileEditorDialog(AppState *state, std::optional<DiffProfile> profile,
                                         QWidget *parent)
    : OverlayDialog(parent)
    , m_state(state)
    , m_profile(std::move(profile))
    , m_options(m_profile ? m_profile->toDiffOptions() : DiffOptions{})
{
    setObjectName(QStringLiteral("profileEditorDialog"));
    const AppLocalizations &l10n = AppLocalizations::current();
    const AppPalette &pal = paletteOf(parent ? parent : this);
    m_title = addTitle(m_profile ? l10n.editProfile() : l10n.newProfile(), QFont::DemiBold);

    auto *content = new QWidget;
    content->setFixedWidth(kContentWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_name = new QLineEdit(m_profile ? m_profile->name : QString());
    m_name->setObjectName(QStringLiteral("profileNameField"));
    m_name->setPlaceholderText(l10n.profileName());
    m_name->setStyleSheet(QStringLiteral("QLineEdit { font-size: 12px; }"));
    column->addWidget(m_name);
    m_error = new RoleLabel(QString(), &AppPalette::removedText, 11);
    m_error->setObjectName(QStringLiteral("profileNameError"));
    m_error->hide();
    column->addSpacing(4);
    column->addWidget(m_error);
    column->addSpacing(12);
    m_panel = new DiffOptionsPanel(m_options);
    column->addWidget(m_panel);
    connect(m_name, &QLineEdit::textChanged, this, [this] { m_error->hide(); });
    // save() stores m_options, so a change made in the panel has to land here; the panel then gets
    // the same values back to show.
    connect(m_panel, &DiffOptionsPanel::optionsChanged, this, [this](const DiffOptions &options) {
        m_options = options;
        m_panel->setOptions(options);
    });

    // Scrolls when the window is too low for the whole content.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("profileEditorScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget"
                                         " { background: transparent; }"));
    scroll->setFixedWidth(kContentWidth + 8);
    scroll->setMinimumHeight(120);
    addSection(scroll, QMargins(24, 16, 16, 16));

    m_cancel = addButton(l10n.cancel(), pal.mutedText, kAnswerCancel);
    // The answer given here has no effect: the click connection to this dialog is removed just
    // below and save() takes its place.
    m_save = addButton(l10n.save(), pal.accent, kAnswerCancel, QFont::DemiBold);
    // Save closes only once the profile is stored.
    disconnect(m_save, &QAbstractButton::clicked, this, nullptr);
    connect(m_save, &QAbstractButton::clicked, this, &ProfileEditorDialog::save);
}

ProfileEditorDialog *ProfileEditorDialog::open(QWidget *context, AppState *state,
                                               std::optional<DiffProfile> profile)
{
    auto *dialog = new ProfileEditorDialog(state, std::move(profile), context->window());
    dialog->openOver(context);
    dialog->m_name->setFocus(Qt::OtherFocusReason);
    return dialog;
}

// Surrounding blanks are cut first, so "  Work " is stored as "Work", while a name of blanks alone
// counts as empty and keeps the dialog open.
void ProfileEditorDialog::save()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        m_error->setText(AppLocalizations::current().profileNameEmpty());
        m_error->show();
        return;
    }
    // An edited profile keeps its id and so replaces the stored one; a fresh id is requested only
    // for a new profile.
    if (m_profile) {
        m_state->replaceProfile(DiffProfile::fromOptions(m_profile->id, name, m_options));
    } else {
        m_state->addProfile(DiffProfile::fromOptions(m_state->newProfileId(), name, m_options));
    }
    // The result is the same as after Cancel, so a caller learns of the change from AppState, not
    // from the dialog.
    done(kAnswerCancel);
}

} // namespace quorvane
