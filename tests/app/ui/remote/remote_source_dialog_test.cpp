// The credential dialog: its sections per kind, the answer it builds, and how it
// opens and closes.
#include "app/ui/accent_button.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/remote/remote_source_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// Builds the dialog directly, without a parent window or an answer callback, and the caller owns
// it. It is shown and its events are handled here because isVisible() is false for children of a
// window that is not shown.
std::unique_ptr<RemoteSourceDialog> dialogFor(const QString &location, bool isRetry = false,
                                              std::optional<PresentedCertificate> cert = {})
{
    const std::optional<RemoteSource> source = parseRemoteLocation(location);
    EXPECT_TRUE(source) << location.toStdString();
    auto dialog = std::make_unique<RemoteSourceDialog>(
        CredentialPromptRequest{*source, isRetry, std::move(cert)});
    dialog->show();
    QCoreApplication::processEvents();
    return dialog;
}

// Sets fields by name, including those hidden under the current choice; fields not named keep what
// the dialog put there. The assertion leaves just this helper, so the calling test goes on after a
// failure.
void fill(RemoteSourceDialog &dialog, const QList<QPair<QString, QString>> &fields)
{
    for (const auto &[name, value] : fields) {
        QLineEdit *field = dialog.field(name);
        ASSERT_TRUE(field) << name.toStdString();
        field->setText(value);
    }
}

} // namespace

TEST(RemoteSourceDialog, EachKindShowsItsOwnSectionsAndStartingChoices)
{
    struct Case
    {
        const char *location;
        QStringList groups;  // in order
        QStringList members; // the one selected at start, per group
    };
    // The TLS section belongs to https alone: plain http has no certificate to judge. The groups
    // are compared as whole lists, so an extra section or a different order fails as well.
    const QList<Case> cases = {
        {"http://127.0.0.1/x.txt", {"httpAuth", "rememberScope"}, {"bearer", "session"}},
        {"https://example.org/x.txt",
         {"httpAuth", "tlsChoice", "rememberScope"},
         {"bearer", "systemDefault", "session"}},
        {"scp://deploy@host/etc/x.conf", {"sshAuth", "rememberScope"}, {"password", "session"}},
        {"ftp://host/x.txt", {"ftpAuth", "rememberScope"}, {"credentials", "session"}},
        {"s3://bucket/key.txt", {"s3Auth", "rememberScope"}, {"keys", "session"}},
        {"az://container/blob.txt", {"azureAuth", "rememberScope"}, {"sharedKey", "session"}},
        {"gs://bucket/object.txt", {"gcsAuth", "rememberScope"}, {"token", "session"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location);
        auto dialog = dialogFor(QLatin1String(c.location));
        EXPECT_EQ(dialog->groupNames(), c.groups);
        // groups and members run in parallel: for https, index 1 pairs tlsChoice with
        // systemDefault.
        for (int i = 0; i < c.groups.size(); ++i)
            EXPECT_EQ(dialog->group(c.groups[i])->selected(), c.members[i]);
        EXPECT_FALSE(dialog->retryNote());
        // The content keeps one width, whatever sections the kind of source brings.
        EXPECT_EQ(
            dialog->findChild<QWidget *>(QStringLiteral("remoteSourceDialogContent"))->width(),
            420);
    }
    // The dialog dies at the end of this statement, so the label pointer can be tested here but
    // not kept.
    EXPECT_TRUE(
        dialogFor(QStringLiteral("scp://deploy@h/x"))->findChild<QLabel *>("sshHostKeyNote"));
    // The S3 region fields go away only for public access.
    auto s3 = dialogFor(QStringLiteral("s3://bucket/key.txt"));
    QWidget *region = s3->findChild<QWidget *>(QStringLiteral("s3RegionFields"));
    EXPECT_TRUE(region->isVisible());
    // The default chain still needs a region although its keys come from elsewhere, so this choice
    // must not hide the fields.
    s3->group(QStringLiteral("s3Auth"))->choice(QStringLiteral("defaultChain"))->click();
    EXPECT_TRUE(region->isVisible());
    s3->group(QStringLiteral("s3Auth"))->choice(QStringLiteral("public"))->click();
    EXPECT_FALSE(region->isVisible());
    // Azure asks for the account whatever is chosen.
    auto azure = dialogFor(QStringLiteral("az://container/blob.txt"));
    azure->group(QStringLiteral("azureAuth"))->choice(QStringLiteral("public"))->click();
    // The account is needed even without a secret: the answer for public access is still an
    // AzureCredential that carries it.
    EXPECT_TRUE(azure->field(QStringLiteral("azureAccount"))->isVisible());
}

TEST(RemoteSourceDialog, TheFtpUserIsPrefilledAndTheKeyShownUnderTheTitle)
{
    auto ops = dialogFor(QStringLiteral("ftp://ops@127.0.0.1:2121/x.txt"));
    EXPECT_EQ(ops->field(QStringLiteral("ftpUsername"))->text(), QStringLiteral("ops"));
    // The subtitle names user, host and port, without the scheme or the path.
    EXPECT_EQ(ops->subtitle()->text(), QStringLiteral("ops@127.0.0.1:2121"));
    auto anonymous = dialogFor(QStringLiteral("ftp://127.0.0.1/x.txt"));
    EXPECT_TRUE(anonymous->field(QStringLiteral("ftpUsername"))->text().isEmpty());
    // A location without a user leaves the name empty but does not switch to anonymous. That stays
    // the user's choice.
    EXPECT_EQ(anonymous->group(QStringLiteral("ftpAuth"))->selected(),
              QStringLiteral("credentials"));
}

TEST(RemoteSourceDialog, FieldsShowOnlyWhileTheirChoiceIsSelectedAndKeepTheirText)
{
    auto dialog = dialogFor(QStringLiteral("http://127.0.0.1/x.txt"));
    ChoiceGroup *auth = dialog->group(QStringLiteral("httpAuth"));
    QLineEdit *token = dialog->field(QStringLiteral("httpToken"));
    EXPECT_TRUE(token->isVisible());
    // Secrets are masked, while the user name further down is shown as typed.
    EXPECT_EQ(token->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(dialog->field(QStringLiteral("basicUsername"))->isVisible());
    // Typed before the choice moves to basic and back. The field is hidden in between, not cleared
    // or rebuilt, so the pointer and the text both stay good.
    token->setText(QStringLiteral("typed"));

    QTest::mouseClick(auth->choice(QStringLiteral("basic")), Qt::LeftButton);
    EXPECT_FALSE(token->isVisible());
    EXPECT_TRUE(dialog->field(QStringLiteral("basicUsername"))->isVisible());
    EXPECT_EQ(dialog->field(QStringLiteral("basicUsername"))->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(dialog->field(QStringLiteral("basicPassword"))->echoMode(), QLineEdit::Password);
    auth->choice(QStringLiteral("bearer"))->click();
    EXPECT_TRUE(token->isVisible());
    EXPECT_EQ(token->text(), QStringLiteral("typed"));
}

TEST(RemoteSourceDialog, TheAnswerIsBuiltByKindAndChoiceTrimmedOrAsTyped)
{
    struct Case
    {
        const char *location;
        const char *group;
        const char *member;
        // Some rows also fill fields of a choice that is not selected, such as a SAS token beside
        // the shared key. Those values must not leak into the answer.
        QList<QPair<QString, QString>> fields;
        RemoteCredential expected;
    };
    // Blanks on both sides tell the two treatments apart: a trimmed value comes out as "x", an
    // untouched one as "  x  ".
    const QString pad = QStringLiteral("  x  ");
    // Passwords, passphrases, the bearer token, the API key value, the key path and the basic user
    // name stay as typed, because a blank may be part of them. The FTP user, the cloud account
    // names, keys, tokens, region and endpoint are trimmed. An empty passphrase becomes no
    // passphrase, whereas an empty region stays an empty string. Anonymous, public S3, public GCS
    // and "none" give NoCredential whatever was typed.
    const QList<Case> cases = {
        {"scp://deploy@h/x",
         "sshAuth",
         "password",
         {{"sshPassword", pad}},
         SshPasswordCredential{pad}},
        {"scp://deploy@h/x",
         "sshAuth",
         "key",
         {{"sshKeyPath", "/k/id "}, {"sshPassphrase", ""}},
         SshKeyCredential{"/k/id ", std::nullopt}},
        {"scp://deploy@h/x",
         "sshAuth",
         "key",
         {{"sshKeyPath", "/k/id"}, {"sshPassphrase", pad}},
         SshKeyCredential{"/k/id", pad}},
        {"ftp://h/x",
         "ftpAuth",
         "credentials",
         {{"ftpUsername", " ops "}, {"ftpPassword", pad}},
         FtpCredential{"ops", pad}},
        {"ftp://h/x", "ftpAuth", "anonymous", {{"ftpUsername", "ops"}}, NoCredential{}},
        {"s3://b/k",
         "s3Auth",
         "keys",
         {{"s3AccessKeyId", " AK "}, {"s3SecretAccessKey", pad}, {"s3Region", ""}},
         AwsKeysCredential{"AK", "x", "", std::nullopt, std::nullopt}},
        {"s3://b/k",
         "s3Auth",
         "defaultChain",
         {{"s3Region", " eu-west-1 "}, {"s3Endpoint", " http://minio:9000 "}},
         AwsDefaultChainCredential{"eu-west-1", QStringLiteral("http://minio:9000")}},
        {"s3://b/k", "s3Auth", "public", {{"s3Region", "eu-west-1"}}, NoCredential{}},
        {"az://c/b",
         "azureAuth",
         "sharedKey",
         {{"azureAccount", " acct "}, {"azureSharedKey", pad}, {"azureSasToken", "sv=1"}},
         AzureCredential{"acct", QStringLiteral("x"), std::nullopt}},
        {"az://c/b",
         "azureAuth",
         "sas",
         {{"azureAccount", "acct"}, {"azureSasToken", " sv=1&sig=2 "}},
         AzureCredential{"acct", std::nullopt, QStringLiteral("sv=1&sig=2")}},
        {"az://c/b",
         "azureAuth",
         "public",
         {{"azureAccount", " acct "}, {"azureSharedKey", "k"}},
         AzureCredential{"acct", std::nullopt, std::nullopt}},
        {"gs://b/o", "gcsAuth", "token", {{"gcsToken", pad}}, GcsCredential{"x"}},
        {"gs://b/o", "gcsAuth", "public", {{"gcsToken", "t"}}, NoCredential{}},
        {"http://h/x", "httpAuth", "none", {{"httpToken", "t"}}, NoCredential{}},
        {"http://h/x", "httpAuth", "bearer", {{"httpToken", pad}}, BearerCredential{pad}},
        {"http://h/x",
         "httpAuth",
         "basic",
         {{"basicUsername", " ann "}, {"basicPassword", pad}},
         BasicCredential{" ann ", pad}},
        {"https://h/x",
         "httpAuth",
         "apiKey",
         {{"apiKeyHeader", "X-Key"}, {"apiKeyValue", pad}},
         ApiKeyCredential{"X-Key", pad}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.location) + " " + c.member);
        auto dialog = dialogFor(QLatin1String(c.location));
        // Selected by name rather than by a click. The order against fill() does not matter to the
        // text, since hidden fields accept it too.
        dialog->group(QLatin1String(c.group))->select(QLatin1String(c.member));
        fill(*dialog, c.fields);
        const CredentialPromptResult answer = dialog->answer();
        EXPECT_TRUE(answer.credential == c.expected);
        // No row touches the scope, so the answer carries the one selected at start.
        EXPECT_EQ(answer.rememberScope, RememberScope::session);
    }
    // The scope is independent of the credential and is reported even though the token field is
    // still empty here.
    auto scoped = dialogFor(QStringLiteral("http://h/x"));
    scoped->group(QStringLiteral("rememberScope"))->select(QStringLiteral("device"));
    EXPECT_EQ(scoped->answer().rememberScope, RememberScope::device);
    scoped->group(QStringLiteral("rememberScope"))->select(QStringLiteral("none"));
    EXPECT_EQ(scoped->answer().rememberScope, RememberScope::none);
}

TEST(RemoteSourceDialog, ATrustedHostOnlyForHttpsAndOnlyWithAValue)
{
    struct Case
    {
        const char *member;
        // Null for a mode that has no value to type.
        const char *field;
        const char *value;
        std::optional<TrustedHost> expected;
    };
    const QString host = QStringLiteral("example.org");
    // The value goes into the slot of its mode, the pin or the CA path, and is trimmed first.
    // Three blanks therefore count as no value and give no trusted host, just like an empty path.
    // The system default gives none either, as there is no exception to record. Allowing
    // self-signed needs no value, and its pin stays empty because no certificate has been
    // presented here.
    const QList<Case> cases = {
        {"systemDefault", nullptr, nullptr, std::nullopt},
        {"pin", "pinSha256", "  ab12  ", TrustedHost{host, TlsTrustMode::pinSha256, "ab12", {}}},
        {"pin", "pinSha256", "   ", std::nullopt},
        {"customCa", "caPemPath", " /ca.pem ",
         TrustedHost{host, TlsTrustMode::customCa, {}, "/ca.pem"}},
        {"customCa", "caPemPath", "", std::nullopt},
        {"allowSelfSigned", nullptr, nullptr,
         TrustedHost{host, TlsTrustMode::allowSelfSigned, {}, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.member);
        // The location has port 8443, but the expected record names the bare host: trust is held
        // per host, not per port.
        auto dialog = dialogFor(QStringLiteral("https://example.org:8443/x.txt"));
        dialog->group(QStringLiteral("tlsChoice"))->select(QLatin1String(c.member));
        if (c.field)
            dialog->field(QLatin1String(c.field))->setText(QLatin1String(c.value));
        EXPECT_EQ(dialog->answer().trustedHost, c.expected);
    }
    auto http = dialogFor(QStringLiteral("http://example.org/x.txt"));
    // Asking for a group that the dialog does not have gives null.
    EXPECT_FALSE(http->group(QStringLiteral("tlsChoice")));
    EXPECT_FALSE(http->answer().trustedHost);

    // After an untrusted certificate the dialog shows it before any choice is made, and
    // trusts that one alone.
    const PresentedCertificate cert{QStringLiteral("0a1b2c"), QStringLiteral("CN=self"),
                                    QStringLiteral("CN=Issuer"),
                                    QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC),
                                    QDateTime(QDate(2027, 6, 7), QTime(8, 9, 10), Qt::UTC)};
    // isRetry is false, so the note checked below comes from the presented certificate alone.
    auto shown = dialogFor(QStringLiteral("https://example.org/x.txt"), false, cert);
    ASSERT_TRUE(shown->certificateInfo());
    EXPECT_FALSE(shown->certificateInfo()->isHidden());
    // Showing the certificate must not preselect an exception. Trusting it takes a deliberate
    // choice.
    EXPECT_EQ(shown->group(QStringLiteral("tlsChoice"))->selected(),
              QStringLiteral("systemDefault"));
    // The times are printed in UTC with a trailing Z, so they do not depend on the machine's time
    // zone.
    EXPECT_EQ(shown->certificateInfo()->text(),
              QStringLiteral("Certificate presented: CN=self\nIssued by: CN=Issuer\nValid from "
                             "2026-01-02T03:04:05Z until 2027-06-07T08:09:10Z\nSHA-256: 0a1b2c\n"));
    ASSERT_TRUE(shown->retryNote());
    EXPECT_EQ(shown->retryNote()->text(),
              QStringLiteral("Certificate not trusted - the server's HTTPS certificate could not "
                             "be verified"));
    shown->group(QStringLiteral("tlsChoice"))->choice(QStringLiteral("allowSelfSigned"))->click();
    // Here the digest of the presented certificate is stored with the mode, unlike in the table
    // above, where the slot was empty. This ties the exception to that one certificate instead of
    // to anything the host may present later.
    EXPECT_EQ(shown->answer().trustedHost,
              (TrustedHost{host, TlsTrustMode::allowSelfSigned, cert.sha256, {}}));

    // A pin that does not match is reported as such, not as a refused credential.
    CredentialPromptRequest pinned{*parseRemoteLocation(QStringLiteral("https://example.org/x")),
                                   true, cert};
    // This request is a retry and also carries a certificate. The mismatch has to win over the
    // messages for both.
    pinned.pinMismatch = true;
    RemoteSourceDialog pinDialog(pinned);
    ASSERT_TRUE(pinDialog.retryNote());
    EXPECT_EQ(pinDialog.retryNote()->text(),
              QStringLiteral("The server's certificate does not match the pinned SHA-256."));
}

TEST(RemoteSourceDialog, TheRetryNoteComesFirst)
{
    auto dialog = dialogFor(QStringLiteral("ftp://h/x"), true);
    ASSERT_TRUE(dialog->retryNote());
    EXPECT_EQ(dialog->retryNote()->text(),
              QStringLiteral("Authentication failed - check your credentials."));
    auto *content = dialog->findChild<QWidget *>(QStringLiteral("remoteSourceDialogContent"));
    // Checked by position in the layout, so the note stays above the sections and is seen first.
    EXPECT_EQ(content->layout()->itemAt(0)->widget(), dialog->retryNote());
}

TEST(RemoteSourceDialog, EnterSubmitsCancelAnswersNoneAndBrowseFillsThePath)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    // Two layers: the outer one says whether the callback ran at all, the inner one is empty when
    // the user cancelled. A single optional could not tell a cancelled dialog from one that never
    // answered.
    std::optional<std::optional<CredentialPromptResult>> answered;
    const auto answer = [&](std::optional<CredentialPromptResult> result) {
        answered = std::move(result);
    };
    const RemoteSource ssh = *parseRemoteLocation(QStringLiteral("scp://deploy@h/x"));

    RemoteSourceDialog *dialog = showRemoteSourceDialog(&window, {ssh, false, {}}, answer);
    EXPECT_TRUE(dialog->isModal());
    dialog->group(QStringLiteral("sshAuth"))->select(QStringLiteral("key"));
    // Stands in for the file chooser, which would otherwise open and wait for a user.
    dialog->setFilePicker([](QWidget *) { return QStringLiteral("/home/u/.ssh/id_ed25519"); });
    QTest::mouseClick(dialog->findChild<PlainTextButton *>(QStringLiteral("sshKeyPathBrowse")),
                      Qt::LeftButton);
    EXPECT_EQ(dialog->field(QStringLiteral("sshKeyPath"))->text(),
              QStringLiteral("/home/u/.ssh/id_ed25519"));
    // An empty path is what a cancelled chooser gives. It must leave the earlier path alone.
    dialog->setFilePicker([](QWidget *) { return QString(); });
    QTest::mouseClick(dialog->findChild<PlainTextButton *>(QStringLiteral("sshKeyPathBrowse")),
                      Qt::LeftButton);
    EXPECT_EQ(dialog->field(QStringLiteral("sshKeyPath"))->text(),
              QStringLiteral("/home/u/.ssh/id_ed25519"));
    // Return in a text field has to submit like the button does. The passphrase was left empty, so
    // the credential expected below has none.
    QTest::keyClick(dialog->field(QStringLiteral("sshPassphrase")), Qt::Key_Return);
    ASSERT_TRUE(answered);
    ASSERT_TRUE(*answered);
    EXPECT_TRUE((*answered)->credential ==
                RemoteCredential(SshKeyCredential{"/home/u/.ssh/id_ed25519", std::nullopt}));

    // Cleared so that the answer of the first dialog cannot pass for that of the second.
    answered.reset();
    dialog = showRemoteSourceDialog(&window, {ssh, false, {}}, answer);
    // Typed on purpose: cancelling must discard it and answer with nothing, not with a half-filled
    // credential.
    dialog->field(QStringLiteral("sshPassword"))->setText(QStringLiteral("secret"));
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(answered);
    EXPECT_FALSE(*answered);
    // Carries out pending deleteLater() calls now, while the window and the variables captured by
    // the callback still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
