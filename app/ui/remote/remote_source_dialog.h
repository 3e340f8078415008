#pragma once

#include "remote/remote_source_manager.h"

#include <QDialog>
#include <QHash>
#include <functional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;

namespace quorvane {

class AccentButton;
class PlainTextButton;

// One group of exclusive choices: a radio row per member, and under a row the
// fields of its member, shown only while it is selected (their text stays while
// hidden).
class ChoiceGroup : public QWidget
{
    Q_OBJECT
public:
    explicit ChoiceGroup(const QString &name, QWidget *parent = nullptr);

    QRadioButton *addChoice(const QString &member, const QString &label,
                            const QList<QWidget *> &fields = {});
    void select(const QString &member);
    QString selected() const { return m_selected; }
    QRadioButton *choice(const QString &member) const { return m_radios.value(member); }
    QStringList members() const { return m_order; }

signals:
    void selectionChanged(const QString &member);

private:
    QVBoxLayout *m_column;
    QButtonGroup *m_buttons;
    QStringList m_order;
    QHash<QString, QRadioButton *> m_radios;
    QHash<QString, QWidget *> m_fieldBoxes;
    QString m_selected;
};

// The credential dialog of one remote location: only the choices of its kind,
// for https also how to trust its certificate, and how long to remember the
// answer. It validates nothing; what the server says follows from the fetch.
// It never shows a stored credential, it only builds a new answer.
class RemoteSourceDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RemoteSourceDialog(const CredentialPromptRequest &request, QWidget *parent = nullptr);

    // The answer the fields and choices make now.
    CredentialPromptResult answer() const;
    // Closes the dialog with the answer.
    void submit();
    // The answer it closed with; none when cancelled or still open.
    const std::optional<CredentialPromptResult> &result() const { return m_result; }

    // The choice groups by name ("httpAuth", "sshAuth", "ftpAuth", "s3Auth",
    // "azureAuth", "gcsAuth", "tlsChoice", "rememberScope"); null when absent.
    ChoiceGroup *group(const QString &name) const { return m_groups.value(name); }
    QStringList groupNames() const { return m_groupOrder; }
    // A text field by name; null when the kind has no such field.
    QLineEdit *field(const QString &name) const { return m_fields.value(name); }
    QLabel *retryNote() const { return m_retryNote; }
    QLabel *subtitle() const { return m_subtitle; }
    // The untrusted certificate the server presented, when there was one.
    QLabel *certificateInfo() const { return m_certificateInfo; }
    PlainTextButton *cancelButton() const { return m_cancel; }
    AccentButton *confirmButton() const { return m_confirm; }

    // The file chooser of "Browse…" (tests replace the platform's).
    void setFilePicker(std::function<QString(QWidget *)> picker) { m_pickFile = std::move(picker); }

private:
    ChoiceGroup *addGroup(const QString &name, QVBoxLayout *into);
    QLineEdit *addField(const QString &name, const QString &label, bool hidden);
    QWidget *withBrowse(QLineEdit *field);
    QString text(const QString &name) const;
    QString trimmed(const QString &name) const;
    std::optional<QString> trimmedOrNone(const QString &name) const;
    void buildHttp(QVBoxLayout *column);
    void buildSsh(QVBoxLayout *column);
    void buildFtp(QVBoxLayout *column);
    void buildS3(QVBoxLayout *column);
    void buildAzure(QVBoxLayout *column);
    void buildGcs(QVBoxLayout *column);
    void buildConnectionSecurity(QVBoxLayout *column);
    void addCertificateInfo(const PresentedCertificate &certificate, QVBoxLayout *column);
    RemoteCredential credential() const;
    std::optional<TrustedHost> trustedHost() const;

    CredentialPromptRequest m_request;
    bool m_https = false;
    QHash<QString, ChoiceGroup *> m_groups;
    QStringList m_groupOrder;
    QHash<QString, QLineEdit *> m_fields;
    QLabel *m_retryNote = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_certificateInfo = nullptr;
    PlainTextButton *m_cancel = nullptr;
    AccentButton *m_confirm = nullptr;
    std::optional<CredentialPromptResult> m_result;
    std::function<QString(QWidget *)> m_pickFile;
};

// Opens the dialog window-modally over the context's window; `answer` runs once
// with the result or none.
RemoteSourceDialog *showRemoteSourceDialog(QWidget *context, const CredentialPromptRequest &request,
                                           PromptAnswer answer);
// The credential prompt that opens the dialog over `context`; with the context
// gone it answers none.
CredentialPrompt remoteSourceDialogPrompt(QWidget *context);

} // namespace quorvane
