#pragma once

#include "app/core/diff_profile.h"
#include "app/ui/home_window_dialog.h"

#include <optional>

class QLineEdit;

namespace quorvane {

class AppState;
class DiffOptionsPanel;
class PlainTextButton;
class RoleLabel;

// Creates a diff profile (no profile given) or edits one. Nothing is stored until
// Save succeeds; Cancel, Esc or a click beside the card discard the edits.
class ProfileEditorDialog : public OverlayDialog
{
    Q_OBJECT
public:
    ProfileEditorDialog(AppState *state, std::optional<DiffProfile> profile,
                        QWidget *parent = nullptr);

    // Opens the editor over the window of `context` with the name field focused.
    static ProfileEditorDialog *open(QWidget *context, AppState *state,
                                     std::optional<DiffProfile> profile);

    QLabel *title() const { return m_title; }
    QLineEdit *nameField() const { return m_name; }
    // The name error under the field; hidden while there is none.
    QLabel *nameError() const { return m_error; }
    DiffOptionsPanel *optionsPanel() const { return m_panel; }
    const DiffOptions &workingOptions() const { return m_options; }
    PlainTextButton *saveButton() const { return m_save; }
    PlainTextButton *cancelButton() const { return m_cancel; }

    // The Save action: stores the profile and closes, or shows the name error.
    void save();

private:
    AppState *m_state;
    std::optional<DiffProfile> m_profile;
    DiffOptions m_options;
    QLabel *m_title;
    QLineEdit *m_name;
    QLabel *m_error;
    DiffOptionsPanel *m_panel;
    PlainTextButton *m_cancel;
    PlainTextButton *m_save;
};

} // namespace quorvane
