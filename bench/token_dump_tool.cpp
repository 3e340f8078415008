// Prints one line per file and tokenizer: a hash of the token list (every field of
// every token), its size and the path. Two runs over the same files tell whether a
// change to the tokenizers kept their token lists. Every tokenizer reads every file,
// so each meets inputs of the other languages too. Paths come one a line on stdin;
// arguments, when given, name the tokenizers to run. With --time first, it prints
// instead how long each tokenizer takes over all the files (best of three runs).
#include "frontends/c/c_tokenizer.h"
#include "frontends/common/front_end_error.h"
#include "frontends/dart/dart_tokenizer.h"
#include "frontends/go/go_tokenizer.h"
#include "frontends/java/java_tokenizer.h"
#include "frontends/javascript/script_tokenizer.h"
#include "frontends/python/python_tokenizer.h"
#include "frontends/rust/rust_tokenizer.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <cstring>
#include <functional>

using namespace quorvane;

namespace {

QByteArray digest(const TokenList &tokens)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const SourceToken &t : tokens) {
        const int fields[] = {int(t.kind), t.line, t.endLine, int(t.text.size()),
                              int(t.defineValue.size())};
        hash.addData(reinterpret_cast<const char *>(fields), sizeof fields);
        hash.addData(reinterpret_cast<const char *>(t.text.constData()), t.text.size() * 2);
        hash.addData(reinterpret_cast<const char *>(t.defineValue.constData()),
                     t.defineValue.size() * 2);
    }
    return hash.result().toHex().left(16);
}

} // namespace

int main(int argc, char **argv)
{
    const std::pair<const char *, std::function<TokenList(const QString &)>> tokenizers[] = {
        {"c", [](const QString &s) { return tokenizeC(s); }},
        {"cpp", [](const QString &s) { return tokenizeC(s, cppKeywords(), true); }},
        {"go", [](const QString &s) { return tokenizeGo(s); }},
        {"rust", [](const QString &s) { return tokenizeRust(s); }},
        {"js", [](const QString &s) { return tokenizeScript(s); }},
        {"ts", [](const QString &s) { return tokenizeScript(s, typeScriptKeywords()); }},
        {"java", [](const QString &s) { return tokenizeJava(s); }},
        {"dart", [](const QString &s) { return tokenizeDart(s); }},
        {"python", [](const QString &s) { return tokenizePython(s); }},
    };
    const bool timing = argc > 1 && std::strcmp(argv[1], "--time") == 0;
    if (timing) {
        --argc;
        ++argv;
    }
    QTextStream in(stdin);
    QTextStream out(stdout);
    QString path;
    if (timing) {
        std::vector<QString> texts;
        qint64 chars = 0;
        while (in.readLineInto(&path)) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                chars += texts.emplace_back(QString::fromUtf8(file.readAll())).size();
        }
        for (const auto &[name, tokenize] : tokenizers) {
            if (argc > 1 && std::none_of(argv + 1, argv + argc, [name = name](const char *a) {
                    return std::strcmp(a, name) == 0;
                }))
                continue;
            qint64 best = -1;
            for (int run = 0; run < 3; ++run) {
                QElapsedTimer timer;
                timer.start();
                for (const QString &text : texts) {
                    try {
                        tokenize(text);
                    } catch (const QuorvaneError &) {
                    }
                }
                const qint64 ms = timer.elapsed();
                best = best < 0 ? ms : std::min(best, ms);
            }
            out << name << ' ' << best << " ms " << (chars / 1000.0 / std::max<qint64>(best, 1))
                << " M chars/s\n";
        }
        return 0;
    }
    while (in.readLineInto(&path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (const auto &[name, tokenize] : tokenizers) {
            if (argc > 1 && std::none_of(argv + 1, argv + argc, [name = name](const char *a) {
                    return std::strcmp(a, name) == 0;
                }))
                continue;
            QByteArray result;
            try {
                const TokenList tokens = tokenize(text);
                result = digest(tokens) + ' ' + QByteArray::number(qulonglong(tokens.size()));
            } catch (const QuorvaneError &e) {
                result = "error " + e.message().toUtf8();
            }
            out << name << ' ' << result << ' ' << path << '\n';
        }
    }
    return 0;
}
