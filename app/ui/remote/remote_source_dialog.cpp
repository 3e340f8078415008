/*
 * Builds a sign-in form to suit the kind of remote source and turns what the user enters into a
 * credential, a remember scope and, for https, a trust entry. The constructor picks one build
 * method by the source's type, and that method registers its groups and fields under string names.
 * credential() and trustedHost() read them back by the same names, so a name changed in one place
 * must change in the other. submit() stores the answer before closing the dialog, and the finished
 * handler passes it to the caller; a cancelled dialog stores none.
 */
#include "app/ui/remote/remote_source_dialog.h"

#include "app/ui/accent_button.h"
#include "app/ui/app_palette.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/settings_elements.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvane {

namespace {

constexpr int kContentWidth = 420;
// Left margin of the fields below a radio button, so that they read as belonging to it.
constexpr int kFieldIndent = 26;

// The label has no parent yet; the layout it is added to gives it one.
RoleLabel *mutedNote(const QString &text, qreal pixelSize)
{
    auto *label = new RoleLabel(text, &AppPalette::mutedText, pixelSize);
    label->setWordWrap(true);
    return label;
}

} // namespace

// A group starts with nothing checked, so the code that fills it ends by calling select with its
// default.
ChoiceGroup::ChoiceGroup(const QString &name, QWidget *parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
    , m_buttons(new QButtonGroup(this))
{
    setObjectName(name);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(2);
    m_buttons->setExclusive(true);
}

// member is the identifier that select, selectionChanged and the reading code use; label is only
// what the user sees. The fields move into a box under the radio button, which then owns them.
// Members must differ within a group, since a second one of the same name would replace the first
// in the maps.
QRadioButton *ChoiceGroup::addChoice(const QString &member, const QString &label,
                                     const QList<QWidget *> &fields)
{
    // Button texts take "&" as a shortcut mark; the labels mean it literally.
    auto *radio = new QRadioButton(QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")));
    radio->setObjectName(member);
    radio->setCursor(Qt::PointingHandCursor);
    m_buttons->addButton(radio);
    m_column->addWidget(radio);
    m_order << member;
    m_radios.insert(member, radio);
    if (!fields.isEmpty()) {
        auto *box = new QWidget;
        box->setObjectName(member + QStringLiteral("Fields"));
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(kFieldIndent, 2, 0, 6);
        column->setSpacing(6);
        for (QWidget *field : fields)
            column->addWidget(field);
        // An explicit hide survives the showing of the dialog, so the box stays away until select
        // makes it visible.
        box->hide();
        m_column->addWidget(box);
        m_fieldBoxes.insert(member, box);
    }
    // In an exclusive group a change toggles two buttons; the one being switched off is ignored.
    connect(radio, &QRadioButton::toggled, this, [this, member](bool on) {
        if (on)
            select(member);
    });
    return radio;
}

// Serves both clicks and calls from code. A name that was never added is ignored and leaves the
// current choice alone.
void ChoiceGroup::select(const QString &member)
{
    if (!m_radios.contains(member))
        return;
    const bool changed = m_selected != member;
    // Stored before setChecked, because that emits toggled and enters this method again. Going
    // from "password" to "key", the inner call then finds no change and stays silent, so
    // selectionChanged is emitted once.
    m_selected = member;
    m_radios.value(member)->setChecked(true);
    // Choices without fields have no box here, so selecting one of them simply hides the others'
    // boxes.
    for (auto it = m_fieldBoxes.constBegin(); it != m_fieldBoxes.constEnd(); ++it)
        it.value()->setVisible(it.key() == member);
    if (changed)
        emit selectionChanged(member);
}

// The file picker is held as a callable, so it can be exchanged for something other than the
// standard file dialog.
RemoteSourceDialog::RemoteSourceDialog(const CredentialPromptRequest &request, QWidget *parent)
    : QDialog(parent)
    , m_request(request)
    , m_pickFile([](QWidget *over) { return QFileDialog::getOpenFileName(over); })
{
    setObjectName(QStringLiteral("remoteSourceDialog"));
    const AppLocalizations &l = AppLocalizations::of(parent);
    const AppPalette &pal = paletteOf(parent ? parent : this);
    // True only for an HTTP source whose scheme is https in any letter case. It decides whether
    // the connection security section is built and whether trustedHost() may give an entry.
    if (const auto *http = std::get_if<HttpSource>(&request.source))
        m_https = http->uri.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;

    setWindowTitle(l.authenticationRequired());
    setModal(true);
    setAutoFillBackground(true);
    QPalette surface = palette();
    surface.setColor(QPalette::Window, pal.surface);
    setPalette(surface);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(0);
    auto *title =
        new RoleLabel(l.authenticationRequired(), &AppPalette::primaryText, 16, QFont::DemiBold);
    title->setObjectName(QStringLiteral("remoteSourceDialogTitle"));
    outer->addWidget(title);
    m_subtitle = new RoleLabel(credentialKey(request.source), &AppPalette::mutedText, 11);
    m_subtitle->setObjectName(QStringLiteral("remoteSourceDialogKey"));
    m_subtitle->setTextInteractionFlags(Qt::TextSelectableByMouse);
    outer->addWidget(m_subtitle);
    outer->addSpacing(14);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("remoteSourceDialogContent"));
    content->setFixedWidth(kContentWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Why the dialog is back: a refused credential, or a certificate that is not
    // trusted (one that fails its pin says so).
    QString retryText;
    // The first match wins, so a request that has both a certificate and isRetry set gets the
    // certificate text. A first prompt with none of the three gets no note at all.
    if (request.pinMismatch)
        retryText = l.certificatePinMismatch();
    else if (request.certificate)
        retryText = l.certificateNotTrusted();
    else if (request.isRetry)
        retryText = l.authenticationFailedCheckCredentials();
    if (!retryText.isEmpty()) {
        m_retryNote = new RoleLabel(retryText, &AppPalette::removedStrong, 12);
        m_retryNote->setObjectName(QStringLiteral("retryNote"));
        m_retryNote->setWordWrap(true);
        column->addWidget(m_retryNote);
    }
    if (request.certificate)
        addCertificateInfo(*request.certificate, column);
    std::visit(
        [&](const auto &source) {
            using T = std::decay_t<decltype(source)>;
            // The last branch takes every type not named before it as HTTP. A new source type
            // therefore compiles without its own form unless it is added here and to the matching
            // chain in credential().
            if constexpr (std::is_same_v<T, SshSource>)
                buildSsh(column);
            else if constexpr (std::is_same_v<T, FtpSource>)
                buildFtp(column);
            else if constexpr (std::is_same_v<T, S3Source>)
                buildS3(column);
            else if constexpr (std::is_same_v<T, AzureBlobSource>)
                buildAzure(column);
            else if constexpr (std::is_same_v<T, GcsSource>)
                buildGcs(column);
            else
                buildHttp(column);
        },
        request.source);
    if (m_https)
        buildConnectionSecurity(column);

    column->addSpacing(4);
    column->addWidget(
        new RoleLabel(l.rememberCredential(), &AppPalette::mutedText, 12, QFont::DemiBold));
    // The scope defaults to the session; answer() reads this group by name and relies on its being
    // built for every source.
    ChoiceGroup *remember = addGroup(QStringLiteral("rememberScope"), column);
    remember->addChoice(QStringLiteral("none"), l.dontRemember());
    remember->addChoice(QStringLiteral("session"), l.thisSession());
    remember->addChoice(QStringLiteral("device"), l.thisDeviceKeychain());
    remember->select(QStringLiteral("session"));
    outer->addWidget(content);
    outer->addSpacing(16);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    actions->addStretch(1);
    m_cancel = new PlainTextButton(l.cancel(), nullptr, pal.mutedText);
    m_cancel->setObjectName(QStringLiteral("remoteSourceCancel"));
    m_confirm = new AccentButton(l.connect());
    m_confirm->setObjectName(QStringLiteral("remoteSourceConfirm"));
    actions->addWidget(m_cancel);
    actions->addWidget(m_confirm);
    outer->addLayout(actions);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QAbstractButton::clicked, this, &RemoteSourceDialog::submit);
    // Keeps the dialog at the size its layout asks for, so it grows and shrinks as choices show or
    // hide their fields, and the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

// Adds the group to the layout and registers it, which is how credential(), trustedHost() and
// answer() find it later.
ChoiceGroup *RemoteSourceDialog::addGroup(const QString &name, QVBoxLayout *into)
{
    auto *group = new ChoiceGroup(name);
    into->addWidget(group);
    m_groups.insert(name, group);
    m_groupOrder << name;
    return group;
}

// The caller must put the returned field into a layout or a choice, since it has no parent yet.
// The label is repeated as a tooltip because the placeholder disappears once something is typed.
// Enter in any field submits the form. Password echo affects only the display; text() still
// returns what was typed.
QLineEdit *RemoteSourceDialog::addField(const QString &name, const QString &label, bool hidden)
{
    auto *field = new QLineEdit;
    field->setObjectName(name);
    field->setPlaceholderText(label);
    field->setToolTip(label);
    if (hidden)
        field->setEchoMode(QLineEdit::Password);
    connect(field, &QLineEdit::returnPressed, this, &RemoteSourceDialog::submit);
    m_fields.insert(name, field);
    return field;
}

// Wraps the field and a button in one row, so that addChoice can treat them as a single widget.
// The field itself stays registered under its own name.
QWidget *RemoteSourceDialog::withBrowse(QLineEdit *field)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(field, 1);
    auto *browse = new PlainTextButton(AppLocalizations::of(this).browseEllipsis(), nullptr,
                                       paletteOf(this).accent);
    browse->setObjectName(field->objectName() + QStringLiteral("Browse"));
    layout->addWidget(browse);
    connect(browse, &QAbstractButton::clicked, this, [this, field] {
        // An empty path means that the picker was cancelled or is not set, and what was typed
        // before is kept.
        const QString chosen = m_pickFile ? m_pickFile(this) : QString();
        if (!chosen.isEmpty())
            field->setText(chosen);
    });
    return row;
}

void RemoteSourceDialog::buildHttp(QVBoxLayout *column)
{
    const AppLocalizations &l = AppLocalizations::of(this);
    // All the fields exist from the start, so text typed under one choice is still there after
    // switching away and back. Only the selected choice is read by credential().
    ChoiceGroup *group = addGroup(QStringLiteral("httpAuth"), column);
    group->addChoice(QStringLiteral("none"), l.none());
    group->addChoice(QStringLiteral("bearer"), l.bearerTokenField(),
                     {addField(QStringLiteral("httpToken"), l.token(), true)});
    group->addChoice(QStringLiteral("basic"), l.basicAuth(),
                     {addField(QStringLiteral("basicUsername"), l.username(), false),
                      addField(QStringLiteral("basicPassword"), l.password(), true)});
    group->addChoice(QStringLiteral("apiKey"), l.apiKeyHeader(),
                     {addField(QStringLiteral("apiKeyHeader"), l.header(), false),
                      addField(QStringLiteral("apiKeyValue"), l.valueField(), true)});
    group->select(QStringLiteral("bearer"));
}

void RemoteSourceDialog::buildSsh(QVBoxLayout *column)
{
    const AppLocalizations &l = AppLocalizations::of(this);
    ChoiceGroup *group = addGroup(QStringLiteral("sshAuth"), column);
    group->addChoice(QStringLiteral("password"), l.password(),
                     {addField(QStringLiteral("sshPassword"), l.password(), true)});
    // Only the path gets a browse button; the passphrase is optional and is read as none when left
    // empty.
    group->addChoice(
        QStringLiteral("key"), l.privateKey(),
        {withBrowse(addField(QStringLiteral("sshKeyPath"), l.privateKeyPathHint(), false)),
         addField(QStringLiteral("sshPassphrase"), l.keyPassphraseHint(), true)});
    group->select(QStringLiteral("password"));
    auto *note = mutedNote(l.hostKeyTrustedOnFirstUse(), 11);
    note->setObjectName(QStringLiteral("sshHostKeyNote"));
    column->addWidget(note);
}

void RemoteSourceDialog::buildFtp(QVBoxLayout *column)
{
    const AppLocalizations &l = AppLocalizations::of(this);
    ChoiceGroup *group = addGroup(QStringLiteral("ftpAuth"), column);
    QLineEdit *user = addField(QStringLiteral("ftpUsername"), l.username(), false);
    // This method runs only for an FTP source, so the get cannot throw.
    const auto &ftp = std::get<FtpSource>(m_request.source);
    // The name "anonymous" is not filled in, since the separate choice below stands for it.
    if (ftp.user != QLatin1String("anonymous"))
        user->setText(ftp.user);
    group->addChoice(QStringLiteral("credentials"), l.usernamePassword(),
                     {user, addField(QStringLiteral("ftpPassword"), l.password(), true)});
    group->addChoice(QStringLiteral("anonymous"), l.anonymous());
    group->select(QStringLiteral("credentials"));
}

void RemoteSourceDialog::buildS3(QVBoxLayout *column)
{
    const AppLocalizations &l = AppLocalizations::of(this);
    ChoiceGroup *group = addGroup(QStringLiteral("s3Auth"), column);
    group->addChoice(QStringLiteral("keys"), l.accessKeySecret(),
                     {addField(QStringLiteral("s3AccessKeyId"), l.accessKeyIdField(), false),
                      addField(QStringLiteral("s3SecretAccessKey"), l.secretAccessKey(), true)});
    group->addChoice(QStringLiteral("defaultChain"), l.useDefaultCredentialChain());
    group->addChoice(QStringLiteral("public"), l.publicNoCredentials());
    // Region and endpoint sit outside the choices because both the key pair and the default chain
    // use them. They are hidden only for public access, where credential() does not read them.
    auto *where = new QWidget;
    where->setObjectName(QStringLiteral("s3RegionFields"));
    auto *whereColumn = new QVBoxLayout(where);
    whereColumn->setContentsMargins(0, 0, 0, 0);
    whereColumn->setSpacing(6);
    whereColumn->addWidget(addField(QStringLiteral("s3Region"), l.regionHint(), false));
    whereColumn->addWidget(addField(QStringLiteral("s3Endpoint"), l.customEndpointHint(), false));
    column->addWidget(where);
    // Connected before the first select, so the block follows the choice from the start. With the
    // block as context object, the connection ends when it is destroyed.
    connect(group, &ChoiceGroup::selectionChanged, where, [where](const QString &member) {
        where->setVisible(member != QLatin1String("public"));
    });
    group->select(QStringLiteral("keys"));
}

void RemoteSourceDialog::buildAzure(QVBoxLayout *column)
{
    const AppLocalizations &l = AppLocalizations::of(this);
    // The account stands above the group because it is part of the credential for each of the
    // three choices, public access included.
    column->addWidget(addField(QStringLiteral("azureAccount"), l.storageAccount(), false));
    ChoiceGroup *group = addGroup(QStringLiteral("azureAuth"), column);
    group->addChoice(QStringLiteral("sharedKey"), l.sharedKeyField(),
                     {addField(QStringLiteral("azureSharedKey"), l.accountKeyHint(), true)});
    group->addChoice(QStringLiteral("sas"), l.sasToken(),
                     {addField(QStringLiteral("azureSasToken"), l.sasTokenHint(), true)});
    group->addChoice(QStringLiteral("public"), l.publicNoCredentials());
    group->select(QStringLiteral("sharedKey"));
}

void RemoteSourceDialog::buildGcs(QVBoxLayout *column)
{
    const AppLocalizations &l = AppLocalizations::of(this);
    // The form has one secret at most: the public choice has no fields and yields no credential.
    ChoiceGroup *group = addGroup(QStringLiteral("gcsAuth"), column);
    group->addChoice(QStringLiteral("token"), l.oauthBearerToken(),
                     {addField(QStringLiteral("gcsToken"), l.oauthBearerToken(), true)});
    group->addChoice(QStringLiteral("public"), l.publicNoCredentials());
    group->select(QStringLiteral("token"));
}

void RemoteSourceDialog::buildConnectionSecurity(QVBoxLayout *column)
{
    const AppLocalizations &l = AppLocalizations::of(this);
    column->addSpacing(4);
    column->addWidget(
        new RoleLabel(l.connectionSecurity(), &AppPalette::mutedText, 12, QFont::DemiBold));
    // Pin and custom CA need their field filled in; left blank, trustedHost() gives no entry, just
    // as for the system default.
    ChoiceGroup *group = addGroup(QStringLiteral("tlsChoice"), column);
    group->addChoice(QStringLiteral("systemDefault"), l.systemDefault());
    group->addChoice(QStringLiteral("pin"), l.pinCertificate(),
                     {addField(QStringLiteral("pinSha256"), l.certificateSha256Hint(), false)});
    group->addChoice(
        QStringLiteral("customCa"), l.trustCustomCa(),
        {withBrowse(addField(QStringLiteral("caPemPath"), l.caBundlePathHint(), false))});
    // "Allow self-signed" trusts the certificate shown above and no other.
    group->addChoice(QStringLiteral("allowSelfSigned"), l.allowSelfSigned());
    group->select(QStringLiteral("systemDefault"));
}

void RemoteSourceDialog::addCertificateInfo(const PresentedCertificate &certificate,
                                            QVBoxLayout *column)
{
    const AppLocalizations &l = AppLocalizations::of(this);
    // An absent or invalid time becomes "?", so a certificate with only one known date still gets
    // its validity line. Times are shown in UTC.
    const auto when = [](const std::optional<QDateTime> &time) {
        return time && time->isValid() ? time->toUTC().toString(Qt::ISODate) : QStringLiteral("?");
    };
    // The digest in two halves: one line of it is wider than the dialog.
    const QString digest =
        certificate.sha256.left(32) + QLatin1Char('\n') + certificate.sha256.mid(32);
    QStringList lines{l.presentedCertificate(certificate.subject)};
    // Lines without content are left out: no issuer, no issuer line, and with both dates absent no
    // validity line. Subject and digest are shown in any case.
    if (!certificate.issuer.isEmpty())
        lines << l.certificateIssuer(certificate.issuer);
    if (certificate.validFrom || certificate.validUntil)
        lines << l.certificateValidity(when(certificate.validFrom), when(certificate.validUntil));
    lines << l.certificateDigest(digest);
    m_certificateInfo = mutedNote(lines.join(QLatin1Char('\n')), 11);
    m_certificateInfo->setObjectName(QStringLiteral("presentedCertificate"));
    // A fixed-width face keeps the two rows of the digest aligned, which makes them easier to
    // compare by eye.
    m_certificateInfo->setFont(monoFont(11));
    m_certificateInfo->setWordWrap(true);
    m_certificateInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_certificateInfo);
}

// A name that this form did not build gives an empty string, because the map returns a null
// pointer for it.
QString RemoteSourceDialog::text(const QString &name) const
{
    const QLineEdit *field = m_fields.value(name);
    return field ? field->text() : QString();
}

// For identifiers, tokens and paths, where outer spaces come from pasting. Login passwords and the
// key passphrase are read with text() instead, since a space can be part of them.
QString RemoteSourceDialog::trimmed(const QString &name) const
{
    return text(name).trimmed();
}

// A field holding only spaces counts as not filled in.
std::optional<QString> RemoteSourceDialog::trimmedOrNone(const QString &name) const
{
    const QString value = trimmed(name);
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

// Reads the fields of the selected choice only. Nothing is checked for completeness here, so empty
// fields can end up in the credential.
RemoteCredential RemoteSourceDialog::credential() const
{
    // A missing group gives an empty string, which matches no member, so the code below falls
    // through to its last case.
    const auto chosen = [this](const char *group) {
        const ChoiceGroup *g = m_groups.value(QLatin1String(group));
        return g ? g->selected() : QString();
    };
    const auto is = [](const QString &member, const char *name) {
        return member == QLatin1String(name);
    };
    return std::visit(
        [&](const auto &source) -> RemoteCredential {
            using T = std::decay_t<decltype(source)>;
            if constexpr (std::is_same_v<T, SshSource>) {
                if (is(chosen("sshAuth"), "key")) {
                    // Left empty, the passphrase becomes none, so a key without one is told apart
                    // from a key with one.
                    const QString passphrase = text(QStringLiteral("sshPassphrase"));
                    return SshKeyCredential{
                        text(QStringLiteral("sshKeyPath")),
                        passphrase.isEmpty() ? std::nullopt : std::optional<QString>(passphrase)};
                }
                return SshPasswordCredential{text(QStringLiteral("sshPassword"))};
            } else if constexpr (std::is_same_v<T, FtpSource>) {
                if (is(chosen("ftpAuth"), "anonymous"))
                    return NoCredential{};
                // Only the user name is trimmed; the password is passed on exactly as typed.
                return FtpCredential{trimmed(QStringLiteral("ftpUsername")),
                                     text(QStringLiteral("ftpPassword"))};
            } else if constexpr (std::is_same_v<T, S3Source>) {
                const QString member = chosen("s3Auth");
                if (is(member, "public"))
                    return NoCredential{};
                // A blank region stays an empty string, while a blank endpoint becomes none.
                const QString region = trimmed(QStringLiteral("s3Region"));
                const std::optional<QString> endpoint = trimmedOrNone(QStringLiteral("s3Endpoint"));
                if (is(member, "defaultChain"))
                    return AwsDefaultChainCredential{region, endpoint};
                // The fourth member has no field in the form and is left unset.
                return AwsKeysCredential{trimmed(QStringLiteral("s3AccessKeyId")),
                                         trimmed(QStringLiteral("s3SecretAccessKey")), region,
                                         std::nullopt, endpoint};
            } else if constexpr (std::is_same_v<T, AzureBlobSource>) {
                const QString member = chosen("azureAuth");
                // Public access still returns this type, with the account name and neither secret,
                // because the account is needed there too. The other sources return no credential
                // for their open choice.
                AzureCredential azure{trimmed(QStringLiteral("azureAccount")), std::nullopt,
                                      std::nullopt};
                if (is(member, "sharedKey"))
                    azure.sharedKey = trimmed(QStringLiteral("azureSharedKey"));
                else if (is(member, "sas"))
                    azure.sasToken = trimmed(QStringLiteral("azureSasToken"));
                return azure;
            } else if constexpr (std::is_same_v<T, GcsSource>) {
                if (is(chosen("gcsAuth"), "public"))
                    return NoCredential{};
                return GcsCredential{trimmed(QStringLiteral("gcsToken"))};
            } else {
                const QString member = chosen("httpAuth");
                if (is(member, "bearer"))
                    return BearerCredential{text(QStringLiteral("httpToken"))};
                if (is(member, "basic"))
                    return BasicCredential{text(QStringLiteral("basicUsername")),
                                           text(QStringLiteral("basicPassword"))};
                if (is(member, "apiKey"))
                    return ApiKeyCredential{text(QStringLiteral("apiKeyHeader")),
                                            text(QStringLiteral("apiKeyValue"))};
                // Reached for "none", where the request goes without a credential.
                return NoCredential{};
            }
        },
        m_request.source);
}

// Gives an entry only when the user chose something other than the system default and supplied
// what that choice needs. For example, "pin" with a fingerprint gives a pinSha256 entry for the
// host, while "pin" with a blank field gives none.
std::optional<TrustedHost> RemoteSourceDialog::trustedHost() const
{
    const ChoiceGroup *group = m_groups.value(QStringLiteral("tlsChoice"));
    // m_https is set only for an HTTP source, so once this check has passed the get below cannot
    // throw.
    if (!m_https || !group)
        return std::nullopt;
    TrustedHost entry;
    entry.host = std::get<HttpSource>(m_request.source).uri.host();
    const QString member = group->selected();
    if (member == QLatin1String("pin")) {
        entry.sha256 = trimmedOrNone(QStringLiteral("pinSha256"));
        if (!entry.sha256)
            return std::nullopt;
        entry.mode = TlsTrustMode::pinSha256;
    } else if (member == QLatin1String("customCa")) {
        // Only the path is stored; the file is not opened or checked here.
        entry.caPemPath = trimmedOrNone(QStringLiteral("caPemPath"));
        if (!entry.caPemPath)
            return std::nullopt;
        entry.mode = TlsTrustMode::customCa;
    } else if (member == QLatin1String("allowSelfSigned")) {
        entry.mode = TlsTrustMode::allowSelfSigned;
        // The certificate the user was shown, not whichever comes next.
        if (m_request.certificate)
            entry.sha256 = m_request.certificate->sha256;
    } else {
        return std::nullopt;
    }
    return entry;
}

CredentialPromptResult RemoteSourceDialog::answer() const
{
    CredentialPromptResult result{credential(), RememberScope::session, trustedHost()};
    // The group is looked up without a null check, because the constructor adds it for every kind
    // of source. "session" needs no branch, since the result already starts with it.
    const QString scope = m_groups.value(QStringLiteral("rememberScope"))->selected();
    if (scope == QLatin1String("none"))
        result.rememberScope = RememberScope::none;
    else if (scope == QLatin1String("device"))
        result.rememberScope = RememberScope::device;
    return result;
}

void RemoteSourceDialog::submit()
{
    // Enter in a field and the connect button both lead here; after the first call the stored
    // answer stands and later ones do nothing.
    if (m_result)
        return;
    // Must come before accept(), which emits finished, and the handler there reads the result.
    m_result = answer();
    accept();
}

RemoteSourceDialog *showRemoteSourceDialog(QWidget *context, const CredentialPromptRequest &request,
                                           PromptAnswer answer)
{
    auto *dialog = new RemoteSourceDialog(request, context ? context->window() : nullptr);
    // The dialog deletes itself after closing, so a caller may use the returned pointer only until
    // then. The deletion is deferred, so the finished handler can still read from the dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // finished comes for confirming and cancelling alike, so the caller hears of both. An empty
    // callback is allowed and skipped.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer](int) {
        if (answer)
            answer(dialog->result());
    });
    dialog->setWindowModality(context ? Qt::WindowModal : Qt::ApplicationModal);
    // open() returns at once, so the caller goes on while the dialog is up and the answer arrives
    // later through the callback.
    dialog->open();
    return dialog;
}

CredentialPrompt remoteSourceDialogPrompt(QWidget *context)
{
    // The returned callable can outlive the widget; the guarded pointer turns null when the widget
    // is destroyed.
    QPointer<QWidget> guarded(context);
    return [guarded](const CredentialPromptRequest &request, PromptAnswer answer) {
        if (!guarded) {
            // Even with no window to ask over, the answer comes from the event loop after this
            // call has returned. Callers thus see the same order as with a dialog and are not
            // called back in the middle of their own request.
            QTimer::singleShot(0, [answer] { answer(std::nullopt); });
            return;
        }
        // Opens the dialog on the calling thread, so the callable has to be used on the GUI
        // thread.
        showRemoteSourceDialog(guarded.data(), request, std::move(answer));
    };
}

} // namespace quorvane
