#pragma once

#include "app/core/diff_profile.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/settings_elements.h"
#include "platform/process_runner.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace quorvane {

class AppSettings;
class AppState;
class HoverIconButton;
class IconTextButton;
class RoleLabel;
class SettingsActionButton;
class SettingsChip;
class SettingsDropdown;
class SettingSwitchRow;
class UpdateCheckButton;
class ShellIntegrationSection;
class WatchIntervalDropdown;

// The platform dialogs and services of the settings page, replaceable in tests.
struct SettingsScreenServices
{
    std::function<void(const QString &url)> openUrl;
    // The editor program; empty when cancelled.
    std::function<QString(QWidget *)> pickEditorProgram;
    // A profiles file to import (".json"); empty when cancelled.
    std::function<QString(QWidget *)> pickProfilesToImport;
    // Where to export the profiles, suggested "quorvane_profiles.json"; empty when cancelled.
    std::function<QString(QWidget *)> pickProfilesExport;
    ProgramRunner runProgram = &quorvane::runProgram;
    // The running executable in its native form.
    QString executablePath;

    static SettingsScreenServices platformDefaults();
};

// The language chooser's entries: each language's own name and its code.
struct LanguageEntry
{
    QString name;
    QString code;
};
const QVector<LanguageEntry> &languageEntries();
// The code the chooser shows: the stored locale's, else that of the language the
// interface shows, withdrawn codes replaced ("iw" gives "he").
QString shownLanguageCode(const std::optional<QString> &storedLocale,
                          const QString &interfaceLocale);

// The editor command that a browsed program path gives: the path itself, in double
// quotes when it holds blanks so that the command line keeps it in one piece.
QString editorCommandForProgram(const QString &programPath);

// A link of the About block: its label at 11 pixels in its colour, underlined while
// hovered, its address as a tooltip after 300 ms; a click opens the address.
class AboutLink : public HoverButton
{
    Q_OBJECT
public:
    static constexpr int kTooltipDelayMs = 300;

    AboutLink(const QString &label, QString address, PaletteRole role, bool tooltip = true,
              QWidget *parent = nullptr);
    const QString &address() const { return m_address; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_address;
    PaletteRole m_role;
    bool m_tooltip;
    QTimer *m_tooltipTimer;
};

// The maker's contact address in the accent colour; a click hands "mailto:" and the
// address to the mail program. No tooltip.
class ContactMailLink : public AboutLink
{
    Q_OBJECT
public:
    explicit ContactMailLink(const QString &email, QWidget *parent = nullptr);
};

// One row of the profile list: name, "(default)" on the default, and its star,
// edit and delete buttons.
class ProfileRow : public QWidget
{
    Q_OBJECT
public:
    ProfileRow(const DiffProfile &profile, bool isDefault, QWidget *parent = nullptr);
    const DiffProfile &profile() const { return m_profile; }
    bool isDefault() const { return m_default; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *defaultLabel() const { return m_defaultLabel; }
    HoverIconButton *starButton() const { return m_star; }
    HoverIconButton *editButton() const { return m_edit; }
    HoverIconButton *deleteButton() const { return m_delete; }

private:
    DiffProfile m_profile;
    bool m_default;
    QLabel *m_name;
    QLabel *m_defaultLabel = nullptr;
    HoverIconButton *m_star;
    HoverIconButton *m_edit;
    HoverIconButton *m_delete;
};

// The settings page: appearance, language, external editor, remote sources, ignore
// profiles, system integration, updates, diagnostics and licences, and the About
// block. It covers the window; its back button closes it. Every section follows
// the settings and the application state as they change.
class SettingsScreen : public QWidget
{
    Q_OBJECT
public:
    SettingsScreen(AppState *state, AppSettings *settings, SettingsScreenServices services,
                   QWidget *parent = nullptr);
    ~SettingsScreen() override;

    HoverIconButton *backButton() const { return m_back; }
    QLabel *titleLabel() const { return m_title; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // Section titles in page order.
    QStringList sectionTitles() const;

    SettingsChip *themeChip(int index) const { return m_themeChips.value(index); }
    SettingSwitchRow *syntaxHighlightingRow() const { return m_syntaxRow; }
    SettingSwitchRow *minimapRow() const { return m_minimapRow; }
    SettingSwitchRow *autoUpdateRow() const { return m_updatesRow; }
    UpdateCheckButton *updateCheckButton() const { return m_updateCheck; }
    IconTextButton *shortcutsButton() const { return m_shortcuts; }
    SettingsDropdown *languageDropdown() const { return m_language; }
    QLineEdit *editorField() const { return m_editor; }
    SettingsActionButton *editorBrowseButton() const { return m_browse; }
    WatchIntervalDropdown *watchIntervalDropdown() const { return m_watch; }
    QList<ProfileRow *> profileRows() const;
    QLabel *noProfilesLabel() const { return m_noProfiles; }
    SettingsActionButton *addProfileButton() const { return m_addProfile; }
    SettingsActionButton *exportProfilesButton() const { return m_exportProfiles; }
    SettingsActionButton *importProfilesButton() const { return m_importProfiles; }
    ShellIntegrationSection *shellIntegration() const { return m_shell; }
    IconTextButton *copyDiagnosticsButton() const { return m_diagnostics; }
    IconTextButton *licencesButton() const { return m_licences; }
    AboutLink *documentationLink() const { return m_docsLink; }
    AboutLink *privacyLink() const { return m_privacyLink; }
    ContactMailLink *contactLink() const { return m_contactLink; }
    QLabel *versionLabel() const { return m_version; }
    QWidget *aboutBlock() const { return m_about; }

    // The commands of the profile section.
    void exportProfiles();
    void importProfiles();
    void browseEditor();
    void openProfileEditor(const std::optional<DiffProfile> &profile);
    void confirmDeleteProfile(const DiffProfile &profile);
    // Closes the page (the back button).
    void close();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildContent();
    QWidget *section(const QString &title, QWidget *content);
    QWidget *appearanceSection();
    QWidget *languageSection();
    QWidget *editorSection();
    QWidget *remoteSection();
    QWidget *profilesSection();
    QWidget *updatesSection();
    QWidget *miscSection();
    QWidget *buildAboutBlock();
    void showSettings();
    void showProfiles();
    void retranslate();

    AppState *m_state;
    AppSettings *m_settings;
    SettingsScreenServices m_services;
    QWidget *m_header;
    HoverIconButton *m_back;
    QLabel *m_title;
    QScrollArea *m_scroll;
    QWidget *m_content = nullptr;
    QList<QLabel *> m_sectionTitles;
    QList<SettingsChip *> m_themeChips;
    SettingSwitchRow *m_syntaxRow = nullptr;
    SettingSwitchRow *m_minimapRow = nullptr;
    SettingSwitchRow *m_updatesRow = nullptr;
    UpdateCheckButton *m_updateCheck = nullptr;
    IconTextButton *m_shortcuts = nullptr;
    SettingsDropdown *m_language = nullptr;
    QLineEdit *m_editor = nullptr;
    SettingsActionButton *m_browse = nullptr;
    WatchIntervalDropdown *m_watch = nullptr;
    QVBoxLayout *m_profileList = nullptr;
    QLabel *m_noProfiles = nullptr;
    SettingsActionButton *m_addProfile = nullptr;
    SettingsActionButton *m_exportProfiles = nullptr;
    SettingsActionButton *m_importProfiles = nullptr;
    ShellIntegrationSection *m_shell = nullptr;
    IconTextButton *m_diagnostics = nullptr;
    IconTextButton *m_licences = nullptr;
    QWidget *m_about = nullptr;
    AboutLink *m_docsLink = nullptr;
    AboutLink *m_privacyLink = nullptr;
    ContactMailLink *m_contactLink = nullptr;
    QLabel *m_version = nullptr;
    std::optional<QPair<QList<DiffProfile>, std::optional<QString>>> m_shownProfiles;
};

// Registers the settings page as the page the window's gear opens.
void registerSettingsScreen();

} // namespace quorvane
