#pragma once

#include "pdf/pdf_standard_fonts.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>
#include <mutex>

namespace quorvane {

class TrueTypeFont;

// The substitute faces for simple fonts without an embedded program: twelve
// TrueType faces (three families, four styles) read once per process and then
// only read. Workers share the parsed faces and their bytes.
class FallbackFontRegistry
{
public:
    // The registry of this process.
    static FallbackFontRegistry &instance();

    // Reads the faces from the folder once; later calls return at once, also after
    // a failed first load. A face that is missing or does not parse stays missing.
    void load(const QString &folder);
    // Fills the registry from face bytes by key, unless it already holds faces.
    void install(const QHash<int, QByteArray> &facesByKey);

    bool isLoaded() const;
    std::shared_ptr<const TrueTypeFont> face(int key) const;
    QHash<int, QByteArray> faceBytes() const;
    // The face for a font's style, else its family's regular face, else none.
    std::shared_ptr<const TrueTypeFont> substituteFor(const QString &baseFont, qint64 flags) const;

private:
    void store(int key, const QByteArray &bytes);

    mutable std::mutex m_mutex;
    bool m_loaded = false;
    QHash<int, std::shared_ptr<const TrueTypeFont>> m_faces;
    QHash<int, QByteArray> m_bytes;
};

// The program's own folder of substitute faces ("assets/fonts" beside it). Never
// a folder relative to the working directory.
QString defaultFallbackFontFolder();

// The process registry: load from the program's folder (or the given one).
void loadFallbackFonts(const QString &folder = defaultFallbackFontFolder());
QHash<int, QByteArray> fallbackFontBytes();
void installFallbackFonts(const QHash<int, QByteArray> &facesByKey);
std::shared_ptr<const TrueTypeFont> substituteFontFor(const QString &baseFont, qint64 flags);

} // namespace quorvane
