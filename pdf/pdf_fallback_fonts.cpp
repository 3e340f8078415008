/*
 * Parses up to twelve substitute TrueType faces into one process-wide registry and hands them out
 * as shared pointers. Faces come from a folder through load or as raw bytes through install; both
 * go through store, which files a parsed face and its bytes under the same key. One mutex guards
 * the two maps and the loaded flag.
 */
#include "pdf_fallback_fonts.h"

#include "pdf/pdf_truetype_font.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <exception>

namespace quorvane {

namespace {

// The Liberation faces are 300 to 800 KB; anything far larger is not one of them.
constexpr qint64 kMaxFaceBytes = 32 * 1024 * 1024;

} // namespace

FallbackFontRegistry &FallbackFontRegistry::instance()
{
    static FallbackFontRegistry registry;
    return registry;
}

// Takes no lock itself: load and install call it while holding m_mutex, which is not recursive.
void FallbackFontRegistry::store(int key, const QByteArray &bytes)
{
    try {
        // Parsing comes before either insert, so a face that raises here leaves both maps as they
        // were.
        m_faces.insert(key, std::make_shared<const TrueTypeFont>(parseTrueTypeFont(bytes)));
        m_bytes.insert(key, bytes);
    } catch (const std::exception &) {
        // A face that does not parse stays missing; its fonts get no outlines.
    }
}

void FallbackFontRegistry::load(const QString &folder)
{
    std::lock_guard lock(m_mutex);
    if (m_loaded)
        return;
    const QDir dir(folder);
    for (int key = 0; key < 12; ++key) {
        QFile file(dir.filePath(substituteFaceFileName(key)));
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFaceBytes)
            continue;
        store(key, file.readAll());
    }
    // Set even when no face could be read. A later load then returns at once, while install can
    // still fill the registry because it also tests for an empty m_faces.
    m_loaded = true;
}

void FallbackFontRegistry::install(const QHash<int, QByteArray> &facesByKey)
{
    std::lock_guard lock(m_mutex);
    if (m_loaded && !m_faces.isEmpty())
        return;
    for (auto it = facesByKey.begin(); it != facesByKey.end(); ++it) {
        // Keys outside 0 to 11 are dropped, the same range that load reads.
        if (it.key() >= 0 && it.key() < 12)
            store(it.key(), it.value());
    }
    m_loaded = true;
}

bool FallbackFontRegistry::isLoaded() const
{
    std::lock_guard lock(m_mutex);
    return m_loaded;
}

std::shared_ptr<const TrueTypeFont> FallbackFontRegistry::face(int key) const
{
    std::lock_guard lock(m_mutex);
    // An absent key gives a null pointer, so callers must test the result.
    return m_faces.value(key);
}

QHash<int, QByteArray> FallbackFontRegistry::faceBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

std::shared_ptr<const TrueTypeFont> FallbackFontRegistry::substituteFor(const QString &baseFont,
                                                                        qint64 flags) const
{
    const SubstituteStyle style = substituteStyleFor(baseFont, flags);
    std::lock_guard lock(m_mutex);
    if (auto face = m_faces.value(style.faceKey()))
        return face;
    return m_faces.value(style.regularFaceKey());
}

QString defaultFallbackFontFolder()
{
    if (!QCoreApplication::instance())
        return {};
    return QCoreApplication::applicationDirPath() + QStringLiteral("/assets/fonts");
}

void loadFallbackFonts(const QString &folder)
{
    FallbackFontRegistry::instance().load(folder);
}

QHash<int, QByteArray> fallbackFontBytes()
{
    return FallbackFontRegistry::instance().faceBytes();
}

void installFallbackFonts(const QHash<int, QByteArray> &facesByKey)
{
    FallbackFontRegistry::instance().install(facesByKey);
}

std::shared_ptr<const TrueTypeFont> substituteFontFor(const QString &baseFont, qint64 flags)
{
    return FallbackFontRegistry::instance().substituteFor(baseFont, flags);
}

} // namespace quorvane
