// Every token that is not layout or a comment must reach what the structural
// comparison compares: changing any one of them is reported, while a reformat that
// only moves whitespace and comments is not.
#include "frontends/registration/built_in_front_ends.h"
#include "frontends/rust/rust_tokenizer.h"
#include "rust_test_support.h"
#include "tests/support/front_end_fidelity.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>

namespace quorvane {
namespace {

// The Rust sources the named Debian packages install, found where dpkg put them.
QStringList packagedSources(const QStringList &packages)
{
    QProcess dpkg;
    dpkg.start(QStringLiteral("dpkg"), QStringList{QStringLiteral("-L")} + packages);
    if (!dpkg.waitForFinished(30000))
        return {};
    QStringList out;
    for (const QString &line : QString::fromUtf8(dpkg.readAllStandardOutput()).split('\n'))
        if (line.endsWith(QLatin1String(".rs")) && QFile::exists(line))
            out << line;
    return out;
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Single-token changes tried per released file, each a whole comparison of a large
// file; the sanitizer build, many times slower, checks memory on a smaller sample.
#ifdef __SANITIZE_ADDRESS__
constexpr size_t kSamplePerFile = 40;
#else
constexpr size_t kSamplePerFile = 200;
#endif

const QStringList kCratePackages = {QStringLiteral("librust-syn-dev"),
                                    QStringLiteral("librust-regex-dev")};

// A real-size source with the forms the crates lack or seldom use: macro_rules!,
// foreign blocks, raw and byte strings, labelled loops, unions, every rewrite. What
// stands between declarations at the top level is compared line by line, so the
// attributes and the foreign block live inside a module here.
QString fixtureSource()
{
    return QStringLiteral(R"##(use std::collections::HashMap;
use std::io::{self, Read as _};
extern crate alloc;
pub(crate) const LIMIT: usize = 10 * 4;
static mut COUNTER: u32 = 0;
static GREETING: &str = r#"say "hi" now"#;
type Table<'a, T> = HashMap<&'a str, Vec<T>>;
macro_rules! square {
    ($x:expr) => { $x * $x };
}
pub struct Point<T: Copy> {
    pub x: T,
    #[allow(unused)]
    y: Option<T>,
}
struct Pair(u16, pub u16);
union Bits { word: u32, bytes: [u8; 4] }
enum Shape<T> { Dot = 1, Line(T, T), Box { w: T, h: T } }
pub trait Area: Sized {
    const SIDES: usize;
    type Unit;
    fn area(&self) -> f64;
    fn describe(&self) -> String { format!("area") }
}
impl<T: Copy + Into<f64>> Area for Point<T> where T: PartialOrd {
    const SIDES: usize = 0;
    type Unit = T;
    #[inline]
    fn area(&self) -> f64 {
        if !self.y.is_some() {
            return 0.0;
        }
        let y: f64 = self.y.unwrap().into();
        self.x.into() * y
    }
}
impl From<u8> for Pair {
    fn from(v: u8) -> Self { Pair(v as u16, 0) }
}
mod inner {
    #![allow(dead_code)]
    extern "C" {
        fn abs(input: i32) -> i32;
    }
    #[derive(Debug, Clone)]
    pub struct Unit;
    pub fn helper(bytes: &[u8]) -> usize {
        let mut n = 0;
        'outer: for (i, b) in bytes.iter().enumerate() {
            while let Some(c) = next_char(*b) {
                if c == b'\n' { continue 'outer; }
                n += i;
            }
        }
        n
    }
    lazy_static::lazy_static! { static ref NAMES: Vec<u8> = Vec::new(); }
}
pub async unsafe fn run(data: &mut Vec<i64>, limit: i64) -> Result<(), io::Error> {
    if !ready() {
        return Err(io::Error::last_os_error());
    }
    loop {
        if data.len() > 3 { break; }
        data.push(limit - 1);
    }
    for x in data.iter_mut().rev() {
        *x = match *x { 0 => 1, n if n < 0 => -n, n => n >> 2 };
    }
    if let Some(first) = data.first() {
        unsafe { COUNTER += *first as u32; }
    } else if data.is_empty() {
        println!("empty", br"raw");
    } else {
        let _ = (b"bytes", 'c', 1.5e3, 0xFFu8, !0u8);
    }
    Ok(())
}
fn classify(n: i32) -> &'static str {
    if !(n > 0 && n < 10) { "out" } else { "in" }
}
)##");
}

// What stands between the declarations at the top level: attributes on their own
// lines, a foreign block, a macro invocation; last, a nested comment.
QString topLevelSource()
{
    return QStringLiteral(R"(#![allow(dead_code)]
#[derive(Debug, Clone)]
#[repr(C)]
pub struct P { a: u8 }
extern "C" {
    fn abs(input: i32) -> i32;
    static errno: i32;
}
thread_local! { static DEPTH: u8 = 0; }
#[cfg(test)]
mod tests {
    #[test]
    fn works() { assert_eq!(2 + 2, 4); }
}
/* outer /* nested */ still a comment */
)");
}

// Items and bodies on one line, as generated code writes them.
QString singleLineSource()
{
    return QStringLiteral(
        R"(fn a(x:i32)->i32{if !x.is_positive(){return 0;}let y=x*2;y+1}fn b(){loop{if done(){break;})"
        R"(step(1);}}const K:u8=3;struct S{a:u8,b:u16}impl S{fn get(&self)->u8{self.a+K}}use a::b;)"
        R"(fn c(v:&[u8])->usize{for i in v{if *i>2{return 1;}}while v.len()>3{v.pop();}v.len()})");
}

class RustFidelity : public ::testing::Test
{
protected:
    void SetUp() override { registerBuiltInFrontEnds(); }
};

TEST_F(RustFidelity, EveryReleasedCrateFilePassesTheGate)
{
    const QStringList files = packagedSources(kCratePackages);
    if (files.isEmpty())
        GTEST_SKIP() << "no crate sources installed (packages librust-syn-dev, librust-regex-dev)";
    int items = 0;
    for (const QString &path : files) {
        const std::optional<UsirNode> root = parseRustSource(readText(path));
        ASSERT_TRUE(root) << path.toStdString();
        items += static_cast<int>(root->children.size());
    }
    EXPECT_GT(items, 1000);
}

std::vector<fidelity::Mutation> allMutations(const QString &source)
{
    return fidelity::tokenMutations(source, tokenizeRust(source));
}

TEST_F(RustFidelity, EveryTokenChangeOfTheFixturesIsReported)
{
    const struct
    {
        QString source;
        size_t atLeast;
    } cases[] = {{fixtureSource(), 250}, {topLevelSource(), 20}, {singleLineSource(), 50}};
    for (const auto &c : cases) {
        ASSERT_TRUE(parseRustSource(c.source));
        const std::vector<fidelity::Mutation> all = allMutations(c.source);
        ASSERT_GT(all.size(), c.atLeast);
        fidelity::expectMutationsReported(c.source, QStringLiteral("rust"), all);
    }
}

// A spread sample of single-token changes in the largest released crate files.
TEST_F(RustFidelity, ChangesInReleasedCrateFilesAreReported)
{
    QStringList files = packagedSources(kCratePackages);
    if (files.isEmpty())
        GTEST_SKIP() << "no crate sources installed (packages librust-syn-dev, librust-regex-dev)";
    // The largest source file of each crate.
    QHash<QString, QString> largest;
    for (const QString &path : files) {
        const qsizetype src = path.indexOf(QLatin1String("/src/"));
        const QString crate = path.left(src);
        if (src > 0 && QFileInfo(path).size() > QFileInfo(largest.value(crate)).size())
            largest[crate] = path;
    }
    for (const QString &path : largest) {
        const QString source = readText(path);
        ASSERT_TRUE(parseRustSource(source)) << path.toStdString();
        const std::vector<fidelity::Mutation> all = allMutations(source);
        ASSERT_GT(all.size(), 1000u) << path.toStdString();
        SCOPED_TRACE(path.toStdString());
        fidelity::expectMutationsReported(source, QStringLiteral("rust"),
                                          fidelity::everyNth(all, all.size() / kSamplePerFile));
    }
}

// Deeper indentation and a blank line after every line, except where a line break
// belongs to a literal: a layout change of every released file.
QString relaidOut(const QString &source)
{
    const QStringList lines = source.split(QLatin1Char('\n'));
    std::vector<bool> insideLiteral(size_t(lines.size()) + 2, false); // its break is content
    for (const SourceToken &t : tokenizeRust(source))
        for (int k = 0, n = int(t.text.count(QLatin1Char('\n'))); k < n; ++k)
            insideLiteral[size_t(t.line + k)] = true;
    QStringList out;
    for (int i = 0; i < lines.size(); ++i) {
        const bool continued = i > 0 && insideLiteral[size_t(i)];
        out << (continued ? lines[i] : QStringLiteral("    ") + lines[i]);
        if (!insideLiteral[size_t(i + 1)])
            out << QString();
    }
    return out.join(QLatin1Char('\n'));
}

TEST_F(RustFidelity, RelaidOutCrateFilesAreNotReported)
{
    const QStringList files = packagedSources(kCratePackages);
    if (files.isEmpty())
        GTEST_SKIP() << "no crate sources installed (packages librust-syn-dev, librust-regex-dev)";
    for (const QString &path : files) {
        SCOPED_TRACE(path.toStdString());
        const QString source = readText(path);
        // Without declarations (test files of macro calls only) the line diff compares.
        const std::optional<UsirNode> root = parseRustSource(source);
        if (!root || root->children.empty())
            continue;
        fidelity::expectReformatNotReported(source, relaidOut(source), QStringLiteral("rust"));
    }
}

TEST_F(RustFidelity, ReformattingAndCommentsAreNotReported)
{
    const QString source = fixtureSource();
    fidelity::expectReformatNotReported(source, fidelity::reformatWithComments(source),
                                        QStringLiteral("rust"));
}

} // namespace
} // namespace quorvane
