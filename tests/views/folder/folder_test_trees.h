#pragma once

#include "views/folder/folder_compare_engine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace quorvane::testing {

// Two folders "left" and "right" below one temporary folder.
class TwoTrees
{
public:
    TwoTrees()
    {
        QDir(m_root.path()).mkpath(QStringLiteral("left"));
        QDir(m_root.path()).mkpath(QStringLiteral("right"));
    }

    QString left() const { return m_root.path() + QStringLiteral("/left"); }
    QString right() const { return m_root.path() + QStringLiteral("/right"); }
    QString side(bool onLeft) const { return onLeft ? left() : right(); }

    // Writes a file (and the folders above it) below one side.
    void write(bool onLeft, const QString &relative, const QByteArray &bytes) const
    {
        const QString path = side(onLeft) + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void writeBoth(const QString &relative, const QByteArray &left, const QByteArray &right) const
    {
        write(true, relative, left);
        write(false, relative, right);
    }
    void mkdir(bool onLeft, const QString &relative) const
    {
        QDir().mkpath(side(onLeft) + QLatin1Char('/') + relative);
    }

private:
    QTemporaryDir m_root;
};

// Runs the event loop until the task completes (or a generous time passes).
inline bool waitFor(const DirTask &task, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!task.isFinished() && timer.elapsed() < timeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return task.isFinished();
}

inline DirEntry *entryNamed(DirEntryList &list, const QString &name)
{
    for (DirEntry &entry : list) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

// The entry at a "/"-separated path below a top-level list.
inline DirEntry *entryAt(DirEntryList &list, const QString &relative)
{
    DirEntryList *level = &list;
    DirEntry *entry = nullptr;
    for (const QString &name : relative.split(QLatin1Char('/'))) {
        entry = entryNamed(*level, name);
        if (!entry)
            return nullptr;
        level = &entry->children;
    }
    return entry;
}

// A screen stand-in: its generation, its walk guards, how often it rebuilt.
class TestOwner : public QObject, public DirCompareOwner
{
public:
    quint64 generation = 1;
    int rebuilds = 0;
    DirWalkGuards guards;

    QObject *ownerObject() override { return this; }
    quint64 currentGeneration() const override { return generation; }
    DirWalkGuards &walkGuards() override { return guards; }
    void treeChanged() override { ++rebuilds; }
};

} // namespace quorvane::testing
