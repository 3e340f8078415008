/*
 * Fills the front-end registry with one language key and parse function for each language, so that
 * a source can be parsed by its key.
 */
#include "built_in_front_ends.h"

#include "engine/front_end_registry.h"
#include "frontends/c/c_front_end.h"
#include "frontends/dart/dart_front_end.h"
#include "frontends/go/go_front_end.h"
#include "frontends/java/java_front_end.h"
#include "frontends/javascript/javascript_front_end.h"
#include "frontends/python/python_front_end.h"
#include "frontends/rust/rust_front_end.h"

namespace quorvane {

void registerBuiltInFrontEnds()
{
    // C and C++ have separate keys and parse functions, as do JavaScript and TypeScript. A new
    // language needs its header above and a line here.
    registerFrontEnd(QStringLiteral("c"), parseCSource);
    registerFrontEnd(QStringLiteral("cpp"), parseCppSource);
    registerFrontEnd(QStringLiteral("javascript"), parseJavaScriptSource);
    registerFrontEnd(QStringLiteral("typescript"), parseTypeScriptSource);
    registerFrontEnd(QStringLiteral("go"), parseGoSource);
    registerFrontEnd(QStringLiteral("java"), parseJavaSource);
    registerFrontEnd(QStringLiteral("python"), parsePythonSource);
    registerFrontEnd(QStringLiteral("rust"), parseRustSource);
    registerFrontEnd(QStringLiteral("dart"), parseDartSource);
}

} // namespace quorvane
