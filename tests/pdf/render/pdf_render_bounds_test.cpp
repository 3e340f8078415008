// Rendering under a memory limit: pages built to exhaust the renderer fail alone
// with their message, in a child process whose address space is capped, and
// never end that process.

#include "pdf/pdf_exception.h"
#include "pdf/render/pdf_page_renderer.h"
#include "tests/pdf/render/pdf_render_test_support.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorvane;
using namespace rendertest;

namespace {

// A reader on a desktop with little memory left; the Qt libraries mapped take
// a few hundred megabytes of it.
constexpr rlim_t kAddressLimit = rlim_t(1200) << 20;

struct ChildOutcome
{
    bool exited = false; // false: killed by a signal (abort, segfault)
    std::string text;    // what the child reported: the error, or "rendered"
};

// Renders page 0 in a forked child under the address-space limit; the child
// writes the failure's text (or "rendered") to a pipe.
ChildOutcome renderInChild(const QByteArray &pdf)
{
    loadTestFaces();
    const PdfRenderDocument document = openPdfRenderDocument(pdf);
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const rlimit limit{kAddressLimit, kAddressLimit};
        setrlimit(RLIMIT_AS, &limit);
        QByteArray text;
        try {
            document.renderPageNow(0, 0.5);
            text = "rendered";
        } catch (const PdfException &error) {
            text = error.toString().toUtf8();
        } catch (...) {
            text = "unexpected exception";
        }
        const ssize_t written = write(fds[1], text.constData(), size_t(text.size()));
        _exit(written == text.size() ? 0 : 2);
    }
    close(fds[1]);
    ChildOutcome out;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        out.text.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    out.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return out;
}

TEST(PdfRenderBounds, PagesBuiltToExhaustTheRendererFailAloneWithTheirMessage)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
    // Two forms that draw each other four times each, twelve levels deep.
    const QByteArray fourDraws = "0 0 1 1 re f /Y Do /Y Do /Y Do /Y Do";
    QByteArray mutualForms = fourDraws;
    mutualForms.replace("/Y", "/X");
    const QList<std::pair<qint64, std::pair<QByteArray, QByteArray>>> forms = {
        {10,
         {"/Type /XObject /Subtype /Form /BBox [0 0 10 10] "
          "/Resources << /XObject << /Y 13 0 R >> >>",
          fourDraws}},
        {13,
         {"/Type /XObject /Subtype /Form /BBox [0 0 10 10] "
          "/Resources << /XObject << /X 10 0 R >> >>",
          mutualForms}},
    };
    const struct
    {
        const char *name;
        QByteArray pdf;
        const char *expected;
    } cases[] = {
        {"a million glyphs",
         pagePdf("BT /F1 1 Tf " + QByteArray("(aaaaaaaaaa) Tj ").repeated(100'000) + "ET"),
         "PdfRenderException: Failed to render page 0: PdfRenderException: The page needs more "
         "memory to draw than its bound allows."},
        {"forms that draw each other", pagePdf("/X Do", "[0 0 200 200]", 0, forms),
         "PdfWorkBudgetException: The page needs more work than its budget allows."},
        {"a 5 MB hex string",
         pagePdf("BT /F1 1 Tf <" + QByteArray("41").repeated(2'500'000) + "> Tj ET"),
         "PdfRenderException: Failed to render page 0: PdfRenderException: The page needs more "
         "memory to draw than its bound allows."},
        // Six million codes in one string fail before they are decoded.
        {"a string of six million codes",
         pagePdf("BT /F1 1 Tf (" + QByteArray("a").repeated(6'000'000) + ") Tj ET"),
         "PdfPageMemoryException: The page needs more memory than its bound allows."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ChildOutcome outcome = renderInChild(c.pdf);
        EXPECT_TRUE(outcome.exited) << "the child ended by a signal";
        EXPECT_EQ(outcome.text, c.expected);
    }
}

TEST(PdfRenderBounds, RealPagesStayWithinTheBounds)
{
    // A page of ordinary text and forms drawn a few hundred times renders whole.
    const QList<std::pair<qint64, std::pair<QByteArray, QByteArray>>> form = {
        {10, {"/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 1 1 re f"}},
    };
    const QByteArray content = "BT /F1 10 Tf 20 180 Td " +
                               QByteArray("(The quick brown fox) Tj 0 -1 Td ").repeated(500) +
                               "ET " + QByteArray("1 0 0 1 0.1 0 cm /X Do ").repeated(500);
    const ChildOutcome outcome = renderInChild(pagePdf(content, "[0 0 200 200]", 0, form));
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.text, "rendered");
}

} // namespace
