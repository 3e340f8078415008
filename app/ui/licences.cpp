#include "app/ui/licences.h"

#include "app/ui/app_palette.h"
#include "app/ui/home_window_dialog.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvane {

namespace {

QList<LicenceEntry> &registry()
{
    static QList<LicenceEntry> entries;
    return entries;
}

QString mitText(const QString &copyright)
{
    return copyright +
           QStringLiteral(
               "\n\nPermission is hereby granted, free of charge, to any person obtaining a copy "
               "of "
               "this software and associated documentation files (the \"Software\"), to deal in "
               "the "
               "Software without restriction, including without limitation the rights to use, "
               "copy, "
               "modify, merge, publish, distribute, sublicense, and/or sell copies of the "
               "Software, and "
               "to permit persons to whom the Software is furnished to do so, subject to the "
               "following "
               "conditions:\n\nThe above copyright notice and this permission notice shall be "
               "included "
               "in all copies or substantial portions of the Software.\n\nTHE SOFTWARE IS PROVIDED "
               "\"AS "
               "IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING BUT NOT LIMITED "
               "TO THE "
               "WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND "
               "NONINFRINGEMENT. IN "
               "NO EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES "
               "OR OTHER "
               "LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT "
               "OF OR "
               "IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.");
}

QString bsdText(const QString &copyright, bool threeClause)
{
    QString text =
        copyright +
        QStringLiteral(
            "\n\nRedistribution and use in source and binary forms, with or without modification, "
            "are permitted provided that the following conditions are met:\n\n1. Redistributions "
            "of "
            "source code must retain the above copyright notice, this list of conditions and the "
            "following disclaimer.\n2. Redistributions in binary form must reproduce the above "
            "copyright notice, this list of conditions and the following disclaimer in the "
            "documentation and/or other materials provided with the distribution.");
    if (threeClause)
        text += QStringLiteral(
            "\n3. Neither the name of the copyright holder nor the names of its contributors may "
            "be used to endorse or promote products derived from this software without specific "
            "prior written permission.");
    text += QStringLiteral(
        "\n\nTHIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS \"AS IS\" AND "
        "ANY EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT LIMITED TO, THE IMPLIED WARRANTIES "
        "OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE ARE DISCLAIMED. IN NO EVENT SHALL "
        "THE COPYRIGHT HOLDER OR CONTRIBUTORS BE LIABLE FOR ANY DIRECT, INDIRECT, INCIDENTAL, "
        "SPECIAL, EXEMPLARY, OR CONSEQUENTIAL DAMAGES (INCLUDING, BUT NOT LIMITED TO, PROCUREMENT "
        "OF SUBSTITUTE GOODS OR SERVICES; LOSS OF USE, DATA, OR PROFITS; OR BUSINESS "
        "INTERRUPTION) HOWEVER CAUSED AND ON ANY THEORY OF LIABILITY, WHETHER IN CONTRACT, STRICT "
        "LIABILITY, OR TORT (INCLUDING NEGLIGENCE OR OTHERWISE) ARISING IN ANY WAY OUT OF THE USE "
        "OF THIS SOFTWARE, EVEN IF ADVISED OF THE POSSIBILITY OF SUCH DAMAGE.");
    return text;
}

QString byReference(const QString &name, const QString &where)
{
    return QStringLiteral("Licensed under the %1. The full text is available at %2.")
        .arg(name, where);
}

} // namespace

void registerLicence(const LicenceEntry &entry)
{
    for (const LicenceEntry &known : registry())
        if (known.package == entry.package)
            return;
    registry().append(entry);
}

QList<LicenceEntry> registeredLicences()
{
    return registry();
}

namespace {

// Texts of the packages that only some parts of the program link; the part that
// links one registers it by name, so a build lists exactly what it carries.
QList<LicenceEntry> optionalPackages()
{
    return {
        {QStringLiteral("KSyntaxHighlighting"), QStringLiteral("MIT"),
         mitText(QStringLiteral("Copyright (C) KDE contributors.")) +
             QStringLiteral("\n\nThe syntax definitions it carries are under their own "
                            "licences, named in each definition file.")},
        {QStringLiteral("QtKeychain"), QStringLiteral("BSD-3-Clause"),
         bsdText(QStringLiteral("Copyright (C) 2011-2019 Frank Osterfeld and contributors."),
                 true)},
        {QStringLiteral("OpenSSL"), QStringLiteral("Apache-2.0"),
         QStringLiteral("Copyright (C) The OpenSSL Project Authors.\n\n") +
             byReference(QStringLiteral("Apache License, Version 2.0"),
                         QStringLiteral("https://www.apache.org/licenses/LICENSE-2.0"))},
        {QStringLiteral("libarchive"), QStringLiteral("BSD-2-Clause"),
         bsdText(QStringLiteral("Copyright (C) 2003-2018 Tim Kientzle and contributors."), false)},
    };
}

} // namespace

bool registerLinkedPackage(const QString &package)
{
    for (const LicenceEntry &entry : optionalPackages())
        if (entry.package == package) {
            registerLicence(entry);
            return true;
        }
    return false;
}

void registerLicenceTexts()
{
    // What every build links: the toolkit with the libraries it brings along
    // (regular expressions and compression), ICU, the JSON library, the fonts.
    registerLicence(
        {QStringLiteral("Qt"), QStringLiteral("LGPL-3.0"),
         QStringLiteral("Copyright (C) The Qt Company Ltd. and other contributors.\n\n") +
             byReference(QStringLiteral("GNU Lesser General Public License, version 3"),
                         QStringLiteral("https://www.gnu.org/licenses/lgpl-3.0.html"))});
    registerLicence({QStringLiteral("PCRE2"), QStringLiteral("BSD-3-Clause"),
                     bsdText(QStringLiteral("Copyright (C) 1997-2022 University of Cambridge.\n"
                                            "JIT compiler: copyright (C) 2010-2022 Zoltan "
                                            "Herczeg."),
                             true)});
    registerLicence(
        {QStringLiteral("zlib"), QStringLiteral("Zlib"),
         QStringLiteral(
             "Copyright (C) 1995-2022 Jean-loup Gailly and Mark Adler.\n\nThis software is "
             "provided 'as-is', without any express or implied warranty. In no event will the "
             "authors be held liable for any damages arising from the use of this software.\n\n"
             "Permission is granted to anyone to use this software for any purpose, including "
             "commercial applications, and to alter it and redistribute it freely, subject to the "
             "following restrictions:\n\n1. The origin of this software must not be "
             "misrepresented; you must not claim that you wrote the original software. If you use "
             "this software in a product, an acknowledgment in the product documentation would be "
             "appreciated but is not required.\n2. Altered source versions must be plainly marked "
             "as such, and must not be misrepresented as being the original software.\n3. This "
             "notice may not be removed or altered from any source distribution.")});
    registerLicence({QStringLiteral("ICU"), QStringLiteral("Unicode-3.0"),
                     QStringLiteral("Copyright (C) Unicode, Inc. and others.\n\n") +
                         byReference(QStringLiteral("Unicode License"),
                                     QStringLiteral("https://www.unicode.org/license.txt"))});
    registerLicence({QStringLiteral("nlohmann/json"), QStringLiteral("MIT"),
                     mitText(QStringLiteral("Copyright (C) 2013-2022 Niels Lohmann."))});
    registerLicence({QStringLiteral("Liberation fonts"), QStringLiteral("OFL-1.1"),
                     QStringLiteral("Copyright (C) 2012 Red Hat, Inc.\n\n") +
                         byReference(QStringLiteral("SIL Open Font License, Version 1.1"),
                                     QStringLiteral("https://openfontlicense.org"))});
    registerLicence(
        {QStringLiteral("Material Design icons"), QStringLiteral("Apache-2.0"),
         QStringLiteral("Copyright (C) Google LLC.\n\n") +
             byReference(QStringLiteral("Apache License, Version 2.0"),
                         QStringLiteral("https://www.apache.org/licenses/LICENSE-2.0"))});
}

OverlayDialog *openLicencesPage(QWidget *context)
{
    auto *page = new OverlayDialog(context ? context->window() : nullptr);
    page->setObjectName(QStringLiteral("licencesPage"));
    const AppPalette &pal = paletteOf(page);
    page->addTitle(QStringLiteral("Open-source licences"), QFont::DemiBold);
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(24, 12, 24, 12);
    column->setSpacing(6);
    for (const LicenceEntry &entry : registeredLicences()) {
        auto *name = new QLabel(entry.package + QStringLiteral(" \u00B7 ") + entry.licence, list);
        name->setFont(elementFont(12, QFont::DemiBold));
        auto *text = new QLabel(entry.text, list);
        text->setFont(elementFont(11));
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QPalette lp = text->palette();
        lp.setColor(QPalette::WindowText, pal.mutedText);
        text->setPalette(lp);
        column->addWidget(name);
        column->addWidget(text);
        column->addSpacing(10);
    }
    auto *scroll = new QScrollArea(page->card());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    scroll->setMinimumSize(480, 420);
    page->card()->layout()->addWidget(scroll);
    page->addButton(AppLocalizations::of(page).close(), pal.accent, 0);
    page->openOver(context);
    return page;
}

} // namespace quorvane
