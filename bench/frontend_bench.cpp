// The JavaScript / TypeScript front end on a generated 10,000-line TypeScript file, and
// the Java front end on 10,000 lines of the JDK's sources, the C++ front end on 10,000
// lines of googletest's: tokenize, parse, normalise and build the tree.

#include "frontends/c/c_front_end.h"
#include "frontends/dart/dart_front_end.h"
#include "frontends/go/go_front_end.h"
#include "frontends/java/java_front_end.h"
#include "frontends/javascript/javascript_front_end.h"
#include "frontends/javascript/script_tokenizer.h"
#include "frontends/python/python_front_end.h"
#include "frontends/rust/rust_front_end.h"
#include "frontends/rust/rust_tokenizer.h"
#include "tests/support/zip_entries.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <benchmark/benchmark.h>

using namespace quorvane;

namespace {

// Repeats a block of typical TypeScript (a class with fields and methods, free
// functions with loops, guards and conditionals, an interface, an enum, a type alias)
// until the text has `lines` lines.
QString typeScriptFile(int lines)
{
    // Blocks are appended whole and the surplus is cut afterwards. Two import lines and 45 lines a
    // block pass 10,000 with the 223rd block, at 10,037 lines; dropping 37 leaves that block's
    // first eight, so the text ends just after the header of class Store222, with its body still
    // open.
    QStringList out;
    out << QStringLiteral("import { Injectable, Inject } from \"@core/di\";");
    out << QStringLiteral("import * as path from 'path';");
    for (int n = 0; out.size() < lines; ++n) {
        // The block number goes into the declared names, so that Shape0, Shape1 and the rest stay
        // distinct within the one file.
        const QString k = QString::number(n);
        out << QStringLiteral("export interface Shape%1 {").arg(k)
            << QStringLiteral("  area(): number;") << QStringLiteral("  name?: string;")
            << QStringLiteral("}")
            << QStringLiteral("enum Kind%1 { Alpha = 1, Beta = 2, Gamma = Alpha | Beta }").arg(k)
            << QStringLiteral("type Pair%1<T> = [T, T] | null;").arg(k)
            << QStringLiteral("@Injectable({ scope: \"root\" })")
            << QStringLiteral("class Store%1<T extends object> extends Base<T> {").arg(k)
            << QStringLiteral("  private items: T[] = [];")
            << QStringLiteral("  static created = 0;")
            << QStringLiteral("  constructor(private readonly limit: number = 10) {")
            << QStringLiteral("    super(limit);") << QStringLiteral("  }")
            << QStringLiteral("  add(item: T): void {") << QStringLiteral("    if (!item) return;")
            << QStringLiteral("    this.items.push(item);")
            << QStringLiteral("    Store%1.created += 1;").arg(k) << QStringLiteral("  }")
            << QStringLiteral("  find(pred: (x: T) => boolean): T | undefined {")
            << QStringLiteral("    for (let i = 0; i < this.items.length; i++) {")
            << QStringLiteral("      if (pred(this.items[i])) {")
            << QStringLiteral("        return this.items[i];") << QStringLiteral("      }")
            << QStringLiteral("    }") << QStringLiteral("    return undefined;")
            << QStringLiteral("  }") << QStringLiteral("}")
            << QStringLiteral("function classify%1(n: number): string {").arg(k)
            << QStringLiteral("  if (n > 10) {") << QStringLiteral("    return `big ${n}`;")
            << QStringLiteral("  } else {") << QStringLiteral("    return \"small\";")
            << QStringLiteral("  }") << QStringLiteral("}")
            << QStringLiteral("export const sum%1 = (xs: number[]): number => {").arg(k)
            << QStringLiteral("  let total = 0;") << QStringLiteral("  for (const x of xs) {")
            << QStringLiteral("    total += x > 0 ? x : -x;") << QStringLiteral("  }")
            << QStringLiteral("  while (true) {") << QStringLiteral("    if (total < 100) break;")
            << QStringLiteral("    total = total / 2;") << QStringLiteral("  }")
            << QStringLiteral("  return total;") << QStringLiteral("};");
    }
    while (out.size() > lines)
        out.removeLast();
    return out.join(QLatin1Char('\n'));
}

void BM_TypeScriptFile10k(benchmark::State &state)
{
    // Generated before the loop, so that only the front end is timed.
    const QString text = typeScriptFile(10000);
    for (auto _ : state) {
        std::optional<UsirNode> root = parseTypeScriptSource(text);
        // A root without children counts as a failure too; otherwise a parser that gave up early
        // would show up as a very fast one.
        if (!root || root->children.empty())
            state.SkipWithError("the file did not parse");
        benchmark::DoNotOptimize(root);
    }
    state.SetLabel("10,000 lines");
}
BENCHMARK(BM_TypeScriptFile10k)->Unit(benchmark::kMillisecond);

// Times the tokenizer alone on the same text as BM_TypeScriptFile10k, so that the two results can
// be set side by side.
void BM_TypeScriptTokenize10k(benchmark::State &state)
{
    const QString text = typeScriptFile(10000);
    for (auto _ : state)
        benchmark::DoNotOptimize(tokenizeScript(text, typeScriptKeywords()));
    // Counted by one more run after the loop, outside the measured time.
    state.counters["tokens"] =
        static_cast<double>(tokenizeScript(text, typeScriptKeywords()).size());
}
BENCHMARK(BM_TypeScriptTokenize10k)->Unit(benchmark::kMillisecond);

// The first 10,000 lines of released Go sources (package golang-1.19-src) one after
// the other; empty when they are not installed.
QString realGoFile(int lines)
{
    // The order matters: reading stops as soon as there are enough lines, so the later files are
    // used only if the earlier ones fall short.
    const char *const files[] = {
        "net/http/server.go", "net/http/transport.go", "strings/strings.go", "strings/replace.go",
        "bufio/bufio.go",     "bufio/scan.go",         "bytes/buffer.go",    "strings/reader.go"};
    QStringList out;
    for (const char *name : files) {
        QFile file(QStringLiteral("/usr/share/go-1.19/src/") + QString::fromLatin1(name));
        // One unreadable file gives up the whole text instead of being passed over, so the text is
        // never put together from a different selection of files.
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        out << QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        if (out.size() >= lines)
            break;
    }
    if (out.size() < lines)
        return QString();
    return out.mid(0, lines).join(QLatin1Char('\n'));
}

void BM_GoFile10k(benchmark::State &state)
{
    const QString text = realGoFile(10000);
    // Missing sources skip this benchmark with a message and leave the others to run.
    if (text.isEmpty()) {
        state.SkipWithError("Go sources not installed (package golang-1.19-src)");
        return;
    }
    for (auto _ : state) {
        std::optional<UsirNode> root = parseGoSource(text);
        if (!root || root->children.empty())
            state.SkipWithError("the file did not parse");
        benchmark::DoNotOptimize(root);
    }
    state.SetLabel("10,000 lines");
}

// The first 10,000 lines of real JDK sources (Debian's openjdk-17-source), files
// joined one after another; empty when the package is not installed.
QString jdkSource10k()
{
    const QStringList names = {
        QStringLiteral("java.base/java/util/HashMap.java"),
        QStringLiteral("java.base/java/util/concurrent/ConcurrentHashMap.java"),
        QStringLiteral("java.base/java/util/TreeMap.java")};
    const QHash<QString, QString> files =
        test_support::readZipEntries("/usr/lib/jvm/openjdk-17/lib/src.zip", names);
    QStringList lines;
    // Walks the names and not the hash, whose order is unspecified, so that the files are joined
    // in the same order on every run. A missing entry yields an empty string here and is caught by
    // the size check below.
    for (const QString &name : names)
        lines += files.value(name).split(QLatin1Char('\n'));
    // The first test catches an entry that was not found, the second a set of files that is too
    // short; either one makes the benchmark skip.
    if (files.size() < names.size() || lines.size() < 10000)
        return QString();
    return lines.mid(0, 10000).join(QLatin1Char('\n'));
}

void BM_JavaJdkSource10k(benchmark::State &state)
{
    const QString text = jdkSource10k();
    if (text.isEmpty()) {
        state.SkipWithError("no JDK sources installed (package openjdk-17-source)");
        return;
    }
    for (auto _ : state) {
        std::optional<UsirNode> root = parseJavaSource(text);
        if (!root || root->children.empty())
            state.SkipWithError("the file did not parse");
        benchmark::DoNotOptimize(root);
    }
    state.SetLabel("10,000 lines");
}
// Benchmarks run in the order they are registered, so Go is reported just before Java.
BENCHMARK(BM_GoFile10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JavaJdkSource10k)->Unit(benchmark::kMillisecond);

// 10,000 lines of the standard library as Debian installs it (libpython3.11-minimal
// and libpython3.11-stdlib): whole files one after another, the last one cut.
QString pythonLibraryLines(int lines)
{
    QStringList out;
    for (const char *name : {"argparse.py", "inspect.py", "_pydecimal.py"}) {
        QFile file(QStringLiteral("/usr/lib/python3.11/") + QLatin1String(name));
        // A file that cannot be opened is passed over here, unlike in realGoFile; whether the text
        // is usable depends only on the line count below.
        if (file.open(QIODevice::ReadOnly))
            out += QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    }
    if (out.size() < lines)
        return QString();
    // Keeps exactly the number of lines asked for, so the label "10,000 lines" holds however long
    // the installed files are.
    return out.mid(0, lines).join(QLatin1Char('\n'));
}

void BM_PythonLibrary10k(benchmark::State &state)
{
    const QString text = pythonLibraryLines(10000);
    if (text.isEmpty()) {
        state.SkipWithError("standard library sources not installed");
        return;
    }
    for (auto _ : state) {
        std::optional<UsirNode> root = parsePythonSource(text);
        if (!root || root->children.empty())
            state.SkipWithError("the file did not parse");
        benchmark::DoNotOptimize(root);
    }
    state.SetLabel("10,000 lines");
}
BENCHMARK(BM_PythonLibrary10k)->Unit(benchmark::kMillisecond);

// The first 10,000 lines of the regex and syn crates' sources as Debian installs them
// (librust-regex-dev, librust-syn-dev), files in path order; empty when absent.
QString rustCrateSource10k()
{
    QStringList files;
    // Yields nothing when the directory does not exist, in which case the function falls through
    // to the empty result at its end.
    QDirIterator it(QStringLiteral("/usr/share/cargo/registry"), {QStringLiteral("*.rs")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The leading slash ties the match to the start of a directory or file name. Whatever
        // follows the dash is accepted, so any version matches, and so does a name such as
        // regex-syntax.
        if (path.contains(QLatin1String("/syn-")) || path.contains(QLatin1String("/regex-")))
            files << path;
    }
    // The iterator promises no order. Sorting makes the same installed files give the same 10,000
    // lines each time.
    files.sort();
    QStringList lines;
    for (const QString &path : files) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            lines += QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        // Tested after each file, so no more files are read than needed. Leaving the loop normally
        // means that all of them together were too short.
        if (lines.size() >= 10000)
            return lines.mid(0, 10000).join(QLatin1Char('\n'));
    }
    return QString();
}

void BM_RustCrateSource10k(benchmark::State &state)
{
    const QString text = rustCrateSource10k();
    if (text.isEmpty()) {
        state.SkipWithError("no crate sources (packages librust-syn-dev, librust-regex-dev)");
        return;
    }
    for (auto _ : state) {
        std::optional<UsirNode> root = parseRustSource(text);
        if (!root || root->children.empty())
            state.SkipWithError("the file did not parse");
        benchmark::DoNotOptimize(root);
    }
    // A separate tokenizer run after the loop, which adds nothing to the parse time.
    state.counters["tokens"] = static_cast<double>(tokenizeRust(text).size());
    state.SetLabel("10,000 lines");
}
BENCHMARK(BM_RustCrateSource10k)->Unit(benchmark::kMillisecond);

// The Dart front end's fixtures (no Debian package ships Dart sources) repeated up to
// 10,000 lines; empty when they cannot be read.
QString dartSource10k()
{
    QStringList files;
    for (const char *name : {"shapes.dart", "inventory.dart", "parser_state.dart"}) {
        // The macro has to expand to a string literal, because it is joined with "/" at compile
        // time.
        QFile file(QStringLiteral(QUORVANE_DART_FIXTURES "/") + QString::fromLatin1(name));
        // Returning on any failure also means that files holds all three texts further down, so
        // the modulo there never divides by zero.
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        files << QString::fromUtf8(file.readAll());
    }
    QStringList lines;
    // Takes the fixtures in turn, 0, 1, 2, 0, 1 and so on. split() returns at least one element
    // even for empty text, so each pass adds a line and the loop ends.
    for (int i = 0; lines.size() < 10000; ++i)
        lines += files[i % files.size()].split(QLatin1Char('\n'));
    return lines.mid(0, 10000).join(QLatin1Char('\n'));
}

void BM_DartSource10k(benchmark::State &state)
{
    const QString text = dartSource10k();
    if (text.isEmpty()) {
        state.SkipWithError("the Dart fixtures were not found");
        return;
    }
    for (auto _ : state) {
        std::optional<UsirNode> root = parseDartSource(text);
        if (!root || root->children.empty())
            state.SkipWithError("the file did not parse");
        benchmark::DoNotOptimize(root);
    }
    state.SetLabel("10,000 lines");
}
BENCHMARK(BM_DartSource10k)->Unit(benchmark::kMillisecond);

// The first 10,000 lines of googletest's released sources, file after file.
QString realCppFile()
{
    const QDir dir(QStringLiteral("/usr/src/googletest/googletest/src"));
    QStringList lines;
    // QDir::Name fixes the order of the files. If the directory is missing the list is empty, and
    // the line count below then yields the empty string.
    for (const QString &name : dir.entryList({QStringLiteral("*.cc")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            lines += QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    }
    return lines.size() < 10000 ? QString() : lines.mid(0, 10000).join(QLatin1Char('\n'));
}

void BM_CppFile10k(benchmark::State &state)
{
    // Read once before the loop, which keeps file access and decoding out of the timing.
    const QString text = realCppFile();
    if (text.isEmpty()) {
        state.SkipWithError("googletest's sources are not installed (package googletest)");
        return;
    }
    for (auto _ : state) {
        std::optional<UsirNode> root = parseCppSource(text);
        if (!root || root->children.empty())
            state.SkipWithError("the file did not parse");
        benchmark::DoNotOptimize(root);
    }
    state.SetLabel("10,000 lines of googletest");
}
BENCHMARK(BM_CppFile10k)->Unit(benchmark::kMillisecond);

} // namespace

// The main() of this macro creates no QCoreApplication, so code timed here must not depend on one.
BENCHMARK_MAIN();
